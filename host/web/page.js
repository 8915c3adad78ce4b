// The page around the intro: the canvas fitted to the page at its own device pixels, the keys
// (and a held touch) queued for the host, the DOS text block that shows what the program
// prints, and the program started from the WebAssembly written into the page itself.
var page = {
  canvas: document.getElementById('screen'),
  text: document.getElementById('text'),
  dos: document.getElementById('dos'),
  hint: document.getElementById('hint'),
  context: null,
  keys: [],        // [kind, code, alt, repeat]: 1 down, 2 up, 3 focus lost; the host takes them
  running: false,  // mode 13h is up: every key belongs to the intro
  width: 0,        // the canvas in device pixels
  height: 0,
  serial: 0,       // changes with every new size
  pictures: 0,     // pictures the host has shown
  firstPicture: 0, // performance.now() when the first was shown
  estimate: [0, 0], // the size page.fit meant, in device pixels
  box: null,       // the device pixels the canvas covers, as the browser last told them
  holdDelay: 500,  // a touch on the picture held this long (ms) is Escape held
  touchTimer: 0,
  touchHeld: false
};

// The largest 4:3 box as wide as the page that fits above the text block, a whole number of
// device pixels each way: the canvas is then shown as it is drawn, never resampled. In
// fullscreen the canvas is the whole screen, and the host draws the black bars itself. Where
// the browser tells the device pixels a box really covers (at 125 % or 150 % the CSS size
// lands between them), that size wins: see page.observer.
page.fit = function () {
  var ratio = devicePixelRatio || 1;
  var width, height;
  if (document.fullscreenElement === page.canvas) {
    width = Math.round(innerWidth * ratio);
    height = Math.round(innerHeight * ratio);
  } else {
    width = Math.max(4, Math.floor(Math.min(innerWidth, (innerHeight - page.text.offsetHeight) * 4 / 3) * ratio));
    height = Math.round(width * 3 / 4);
  }
  page.canvas.style.width = width / ratio + 'px';
  page.canvas.style.height = height / ratio + 'px';
  page.estimate = [width, height];
  // When the box's device pixels change, the observer hears of it; until it has, or where it
  // never does, the size meant stands.
  if (!page.box) page.resize(width, height);
};

page.resize = function (width, height) {
  if (width === page.width && height === page.height) return;
  page.width = width;
  page.height = height;
  page.serial++;
};

// The device pixels the canvas covers, as the browser lays it out on whole device pixels.
page.observer = null;
if (typeof ResizeObserver == 'function') {
  page.observer = new ResizeObserver(function (entries) {
    for (var i = 0; i < entries.length; i++) {
      var entry = entries[i];
      if (entry.target === page.text) {
        if (page.running) page.fit();
      } else if (entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0]) {
        // A browser emulating another screen (a developer tool's device mode) may give CSS
        // pixels here: only a size within a pixel of the CSS size's device pixels is taken.
        var box = entry.devicePixelContentBoxSize[0];
        var css = entry.contentBoxSize[0];
        var ratio = devicePixelRatio || 1;
        if (box.inlineSize > 0 && box.blockSize > 0 &&
            Math.abs(box.inlineSize - css.inlineSize * ratio) < 1.5 &&
            Math.abs(box.blockSize - css.blockSize * ratio) < 1.5) {
          page.box = [box.inlineSize, box.blockSize];
          page.resize(box.inlineSize, box.blockSize);
        } else {
          page.box = null;
          page.resize(page.estimate[0], page.estimate[1]);
        }
      }
    }
  });
  try {
    page.observer.observe(page.canvas, {box: 'device-pixel-content-box'});
  } catch (e) {
    page.observer.observe(page.canvas);  // no device pixels here: page.fit's sizes stand
  }
  // The text block's height changes when the hint takes a line of its own.
  page.observer.observe(page.text);
}

page.screen = function (on) {
  page.running = !!on;
  page.canvas.style.display = on ? 'block' : 'none';
  if (on) page.fit();
};

page.ended = function (code) {
  page.running = false;
  page.keys = [];
  document.body.className = 'ended';
  page.exitCode = code;
};

// The program could not start: one line in the text block says so, as DOS would.
page.failed = function (line) {
  page.running = false;
  page.keys = [];
  page.failure = line;
  page.dos.textContent = line + '\n';
  document.body.className = 'ended';
};

page.fullscreen = function () {
  if (document.fullscreenElement) document.exitFullscreen();
  else page.canvas.requestFullscreen().catch(function () {});
};

page.key = function (kind, event) {
  if (!page.running) return;
  // The page does not scroll, find or navigate on a key while the intro runs.
  event.preventDefault();
  page.keys.push([kind, event.code, event.altKey, event.repeat]);
};

page.focusLost = function () {
  if (page.running) page.keys.push([3, '', false, false]);
};

// A finger held on the picture is Escape held, from the moment it has been there holdDelay ms
// until the last finger leaves: a tap (the intro ends at the first frame that sees Escape)
// does nothing.
page.touchHint = function () {
  page.hint.textContent = 'Touch and hold the picture to end';
};
page.touchStart = function (e) {
  if (!page.running) return;
  e.preventDefault();  // no scrolling, zooming, long-press menu or mouse events
  page.touchHint();
  if (e.targetTouches.length > 0 && !page.touchTimer && !page.touchHeld) {
    page.touchTimer = setTimeout(function () {
      page.touchTimer = 0;
      page.touchHeld = true;
      if (page.running) page.keys.push([1, 'Escape', false, false]);
    }, page.holdDelay);
  }
};
page.touchEnd = function (e) {
  if (page.running) e.preventDefault();
  if (e.targetTouches.length > 0) return;
  clearTimeout(page.touchTimer);
  page.touchTimer = 0;
  if (page.touchHeld && page.running) page.keys.push([2, 'Escape', false, false]);
  page.touchHeld = false;
};

addEventListener('keydown', function (e) { page.key(1, e); });
addEventListener('keyup', function (e) { page.key(2, e); });
addEventListener('blur', page.focusLost);
document.addEventListener('visibilitychange', function () {
  if (document.hidden) page.focusLost();
});
addEventListener('resize', function () { if (page.running) page.fit(); });
document.addEventListener('fullscreenchange', function () { if (page.running) page.fit(); });
page.canvas.addEventListener('touchstart', page.touchStart, {passive: false});
page.canvas.addEventListener('touchend', page.touchEnd, {passive: false});
page.canvas.addEventListener('touchcancel', page.touchEnd, {passive: false});
page.canvas.addEventListener('contextmenu', function (e) { if (page.running) e.preventDefault(); });
// In a frame, keys come once the frame has the focus: a click on the picture gives it.
page.canvas.addEventListener('pointerdown', function () { focus(); });
if (matchMedia('(pointer: coarse)').matches) page.touchHint();

// What the program writes to standard output (and error) goes to the DOS text block.
page.print = function (line) {
  if (page.failure) return;
  page.dos.textContent += line + '\n';
  page.dos.scrollTop = page.dos.scrollHeight;
};

// Starts the program: `Zorvex` is its factory (the emscripten module), `wasm` the WebAssembly
// as base64, both written into the page; nothing is fetched. A browser without WebAssembly, or
// one that cannot compile it, gets a line in the text block instead of an exception.
page.start = function (wasm) {
  if (typeof WebAssembly != 'object' || typeof WebAssembly.instantiate != 'function') {
    page.failed('WebAssembly required');
    return;
  }
  var fail = function (error) {
    page.failed('Program failed to start');
    page.dos.title = String(error);
  };
  try {
    var binary = atob(wasm);
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    Zorvex({
      print: page.print,
      printErr: page.print,
      instantiateWasm: function (imports, receive) {
        WebAssembly.instantiate(bytes, imports).then(function (result) {
          receive(result.instance, result.module);
        }).catch(fail);
        return {};
      }
    }).catch(fail);
  } catch (error) {
    fail(error);
  }
};
