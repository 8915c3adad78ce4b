// The page around the intro: the canvas fitted to the page, the keys queued for the host, and
// the DOS text block that shows what the program prints. Runs before the program starts.
var page = {
  canvas: document.getElementById('screen'),
  dos: document.getElementById('dos'),
  context: null,
  keys: [],        // [kind, code, alt, repeat]: 1 down, 2 up, 3 focus lost; the host takes them
  running: false,  // mode 13h is up: every key belongs to the intro
  width: 0,        // the canvas in device pixels
  height: 0,
  serial: 0,       // changes with every new size
  pictures: 0,     // pictures the host has shown
  firstPicture: 0  // performance.now() when the first was shown
};

// The largest 4:3 box as wide as the page that fits above the text block, a whole number of
// device pixels each way: the canvas is then shown as it is drawn, never resampled. In
// fullscreen the canvas is the whole screen, and the host draws the black bars itself.
page.fit = function () {
  var ratio = devicePixelRatio || 1;
  var width, height;
  if (document.fullscreenElement === page.canvas) {
    width = Math.round(innerWidth * ratio);
    height = Math.round(innerHeight * ratio);
  } else {
    width = Math.max(4, Math.floor(Math.min(innerWidth, (innerHeight - page.dos.offsetHeight) * 4 / 3) * ratio));
    height = Math.round(width * 3 / 4);
  }
  page.canvas.style.width = width / ratio + 'px';
  page.canvas.style.height = height / ratio + 'px';
  page.width = width;
  page.height = height;
  page.serial++;
};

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

addEventListener('keydown', function (e) { page.key(1, e); });
addEventListener('keyup', function (e) { page.key(2, e); });
addEventListener('blur', page.focusLost);
document.addEventListener('visibilitychange', function () {
  if (document.hidden) page.focusLost();
});
addEventListener('resize', function () { if (page.running) page.fit(); });
document.addEventListener('fullscreenchange', function () { if (page.running) page.fit(); });

// What the program writes to standard output (and error) goes to the DOS text block.
Module['print'] = Module['printErr'] = function (line) {
  page.dos.textContent += line + '\n';
  page.dos.scrollTop = page.dos.scrollHeight;
};
