// The page around the intro: the canvas fitted to the page at its own device pixels, the keys
// (and a held touch) queued for the host, the DOS text block that shows what the program
// prints, and the program started from the WebAssembly written into the page itself.
var page = {
  canvas: document.getElementById('screen'),
  glass: document.getElementById('glass'),  // the CRT look's canvas (WebGL2), shown instead
  glassOn: false,
  gl: null,        // its context and what the shader needs, once made; false where none
  crtShader: '',   // host/crt.glsl, written into the page beside this script
  shots: 0,        // screenshots downloaded
  hintText: '',    // the hint as it was before a pause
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
// device pixels each way, by the program's own fit (page.fitPicture, given by the program when
// it starts): the canvas is then shown as it is drawn, never resampled. In
// fullscreen the canvas is the whole screen, and the host draws the black bars itself. Where
// the browser tells the device pixels a box really covers (at 125 % or 150 % the CSS size
// lands between them), that size wins: see page.observer.
page.fit = function () {
  var ratio = devicePixelRatio || 1;
  var width, height;
  if (document.fullscreenElement && document.fullscreenElement.tagName === 'CANVAS') {
    width = Math.round(innerWidth * ratio);
    height = Math.round(innerHeight * ratio);
  } else {
    var box = page.fitPicture(Math.max(4, Math.floor(innerWidth * ratio)),
        Math.max(3, Math.floor((innerHeight - page.text.offsetHeight) * ratio)));
    width = box[0];
    height = box[1];
  }
  page.canvas.style.width = page.glass.style.width = width / ratio + 'px';
  page.canvas.style.height = page.glass.style.height = height / ratio + 'px';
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
      } else if (entry.target.style.display === 'none') {
        continue;  // of the two canvases, the one not on show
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
  page.observe = function (c) {
    try {
      page.observer.observe(c, {box: 'device-pixel-content-box'});
    } catch (e) {
      page.observer.observe(c);  // no device pixels here: page.fit's sizes stand
    }
  };
  page.observe(page.canvas);
  page.observe(page.glass);
  // The text block's height changes when the hint takes a line of its own.
  page.observer.observe(page.text);
}

page.screen = function (on) {
  page.running = !!on;
  page.canvas.style.display = on && !page.glassOn ? 'block' : 'none';
  page.glass.style.display = on && page.glassOn ? 'block' : 'none';
  if (on) page.fit();
};

// The look asked for in the address: ?look=crt.
page.startLook = function () {
  return /(^\?|&)look=crt(&|$)/.test(location.search) ? 1 : 0;
};
page.reducedMotion = function () {
  return matchMedia('(prefers-reduced-motion: reduce)').matches;
};

// The CRT look's canvas and shader, made the first time; false where WebGL2 is not to be had.
page.startGl = function () {
  var gl = page.glass.getContext('webgl2', {alpha: false, antialias: false, depth: false});
  if (!gl) return false;
  var header = '#version 300 es\nprecision highp float;\nprecision highp int;\n';
  var compile = function (kind, text) {
    var shader = gl.createShader(kind);
    gl.shaderSource(shader, header + text);
    gl.compileShader(shader);
    return gl.getShaderParameter(shader, gl.COMPILE_STATUS) ? shader : null;
  };
  // One triangle that covers the viewport, made from the vertex number alone.
  var vertex = compile(gl.VERTEX_SHADER, 'void main() {\n' +
      '  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n' +
      '  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);\n}\n');
  var fragment = compile(gl.FRAGMENT_SHADER, page.crtShader);
  if (!vertex || !fragment) return false;
  var program = gl.createProgram();
  gl.attachShader(program, vertex);
  gl.attachShader(program, fragment);
  gl.linkProgram(program);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return false;
  gl.useProgram(program);
  var texture = gl.createTexture();
  gl.activeTexture(gl.TEXTURE0);
  gl.bindTexture(gl.TEXTURE_2D, texture);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, 320, 200, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
  gl.uniform1i(gl.getUniformLocation(program, 'frame'), 0);
  gl.bindVertexArray(gl.createVertexArray());
  page.gl = {context: gl, picture: gl.getUniformLocation(program, 'picture'),
    scanlines: gl.getUniformLocation(program, 'scanlines')};
  return true;
};

// Draws the frame's 320 x 200 RGBA pixels in the CRT look into the picture's rectangle (x, y
// from the top left) of a canvas the size of the sharp one; false where WebGL2 cannot.
page.crt = function (pixels, x, y, width, height, scanlines) {
  if (page.gl === null && !page.startGl()) page.gl = false;
  if (!page.gl) return false;
  var g = page.gl, gl = g.context;
  if (page.glass.width !== page.canvas.width || page.glass.height !== page.canvas.height) {
    page.glass.width = page.canvas.width;
    page.glass.height = page.canvas.height;
  }
  var bottom = page.glass.height - y - height;
  gl.viewport(0, 0, page.glass.width, page.glass.height);
  gl.clearColor(0, 0, 0, 1);
  gl.clear(gl.COLOR_BUFFER_BIT);
  gl.viewport(x, bottom, width, height);
  gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 320, 200, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
  gl.uniform4f(g.picture, x, bottom, width, height);
  gl.uniform1f(g.scanlines, scanlines);
  gl.drawArrays(gl.TRIANGLES, 0, 3);
  if (!page.glassOn) {
    page.glassOn = true;
    page.screen(page.running);
    page.keepFullscreen(page.canvas, page.glass);
  }
  if (!page.pictures++) page.firstPicture = performance.now();
  return true;
};

// The sharp look's canvas on show again. A 2D canvas drawn past the page's compositing
// (desynchronized) does not show its pixels right once it has been hidden: the sharp look
// gets a fresh one, composited as usual, which the program then draws whole.
page.sharp = function () {
  if (!page.glassOn) return;
  page.glassOn = false;
  var fresh = page.canvas.cloneNode(false);
  if (page.observer) page.observer.unobserve(page.canvas);
  page.canvas.replaceWith(fresh);
  page.canvas = fresh;
  page.listen(fresh);
  if (page.observer) page.observe(fresh);
  fresh.width = page.glass.width;
  fresh.height = page.glass.height;
  page.context = fresh.getContext('2d', {alpha: false});
  page.screen(page.running);
  page.keepFullscreen(page.glass, fresh);
};

// Fullscreen goes with the look from one canvas to the other (the key that switched is the
// user's say-so for it).
page.keepFullscreen = function (from, to) {
  if (document.fullscreenElement === from) to.requestFullscreen().catch(function () {});
};

// Frame `number`, 320 x 200 RGBA bytes, downloaded as zorvex-0001.png, zorvex-0002.png, ...
page.screenshot = function (rgba, number) {
  page.lastShot = number;
  var c = document.createElement('canvas');
  c.width = 320;
  c.height = 200;
  c.getContext('2d').putImageData(new ImageData(rgba, 320, 200), 0, 0);
  var name = 'zorvex-' + String(++page.shots).padStart(4, '0') + '.png';
  c.toBlob(function (blob) {
    var a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    a.click();
    setTimeout(function () { URL.revokeObjectURL(a.href); }, 10000);
  }, 'image/png');
};

// The clock stood still (on) or goes on: the hint says how to go on, and a click on it does.
page.paused = function (on) {
  if (on) {
    page.hintText = page.hint.innerHTML;
    page.hint.textContent = 'Paused: press Pause, or click here, to go on';
  } else if (page.hintText) {
    page.hint.innerHTML = page.hintText;
  }
  page.hint.style.cursor = on ? 'pointer' : '';
  page.isPaused = !!on;
};
// The hint's controls press their keys (Ctrl+F5, Ctrl+F6) for a reader without them, on a
// phone say; while paused, a click anywhere on the hint goes on.
page.hint.addEventListener('click', function (e) {
  if (!page.running) return;
  if (page.isPaused) {
    page.keys.push([1, 'Pause', false, false], [2, 'Pause', false, false]);
    return;
  }
  var control = e.target.closest('[data-key]');
  if (!control) return;
  var key = control.getAttribute('data-key');
  page.keys.push([1, 'ControlLeft', false, false], [1, key, false, false],
      [2, key, false, false], [2, 'ControlLeft', false, false]);
});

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
  else (page.glassOn ? page.glass : page.canvas).requestFullscreen().catch(function () {});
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
  var how = document.getElementById('how');  // none while the hint says it is paused
  if (how) how.textContent = 'Touch and hold the picture to end';
  page.hint.className = 'touch';  // no key names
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
page.listen = function (c) {
  c.addEventListener('touchstart', page.touchStart, {passive: false});
  c.addEventListener('touchend', page.touchEnd, {passive: false});
  c.addEventListener('touchcancel', page.touchEnd, {passive: false});
  c.addEventListener('contextmenu', function (e) { if (page.running) e.preventDefault(); });
  // In a frame, keys come once the frame has the focus: a click on the picture gives it.
  c.addEventListener('pointerdown', function () { focus(); });
};
page.listen(page.canvas);
page.listen(page.glass);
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
