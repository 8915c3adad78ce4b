// The CRT look, one fragment shader for the window (OpenGL 3.3 core, OpenGL ES 3.0 or 2.0) and
// the page (WebGL2); each host puts its #version line (and ES's precision) in front of it.
//
// Mode 13h as a VGA monitor showed it: each of the 200 rows scanned as `scanlines` / 200 beam
// lines (two, the VGA's double scan, where the picture is tall enough; one where it is not),
// each line bright in its middle and dark at its edges; the beam's spot a little wider than a
// pixel, so neighbours blend softly across their edge; an aperture grille of red, green and
// blue stripes, one window column each. Both the scanlines and the grille take from one place
// what they give to another, with a mean of one: the picture is not darker overall.
// Brighter pixels make wider beams (shallower gaps), as on the glass.

uniform sampler2D frame;  // 320 x 200, top row first, nearest
uniform vec4 picture;     // its rectangle in window pixels: x, y from the bottom left, w, h
uniform float scanlines;  // 400 or 200
#if __VERSION__ >= 300
out vec4 colour;
#else
// OpenGL ES 2.0: the built-in output, and a texel read at its centre (the texture is nearest).
#define colour gl_FragColor
#define texelFetch(sampler, at, level) texture2D(sampler, (vec2(at) + 0.5) / vec2(320.0, 200.0))
#endif

const float kSpread = 0.3;   // the blend's half-width either side of a pixel edge, in pixels
const float kDepth = 0.6;    // how deep the gaps between scanlines go, for a dark pixel
const float kBloom = 0.55;   // how much of that depth a full-bright pixel loses
const float kGrille = 0.1;   // how far each stripe takes its colour above the others
const float kPi = 3.14159265;

vec3 Texel(float x, int row) {
  return texelFetch(frame, ivec2(int(clamp(x, 0.0, 319.0)), row), 0).rgb;
}

void main() {
  vec2 at = (gl_FragCoord.xy - picture.xy) / picture.zw;
  at.y = 1.0 - at.y;
  int row = int(clamp(floor(at.y * 200.0), 0.0, 199.0));

  // Across: between two pixel centres, the second takes over smoothly near the edge.
  float x = at.x * 320.0 - 0.5;
  float left = floor(x);
  float blend = smoothstep(0.5 - kSpread, 0.5 + kSpread, x - left);
  vec3 rgb = mix(Texel(left, row), Texel(left + 1.0, row), blend);

  // Down: the beam's profile 1 - depth cos(2 pi u) over the scanline position u, averaged over
  // the window row's height h (in scanlines) so that it never beats against the rows: the
  // mean of cos over [u - h/2, u + h/2] is cos(2 pi u) sin(pi h) / (pi h). Its mean is one.
  float height = scanlines / picture.w;
  float u = at.y * scanlines;
  float wave = cos(2.0 * kPi * u) * sin(kPi * height) / (kPi * height);
  float peak = max(rgb.r, max(rgb.g, rgb.b));
  float depth = kDepth * (1.0 - kBloom * peak);
  rgb *= 1.0 - depth * wave;

  // The grille: this column's stripe a little brighter, the other two a little darker.
  // (In a float of the default precision: ES 2.0's gl_FragCoord is only of medium precision,
  // and mod() would be taken in it, which cannot tell the columns apart past 1024.)
  float column = gl_FragCoord.x;
  int stripe = int(mod(column, 3.0));
  rgb *= vec3(1.0 - kGrille) + 3.0 * kGrille * vec3(equal(ivec3(stripe), ivec3(0, 1, 2)));

  colour = vec4(clamp(rgb, 0.0, 1.0), 1.0);
}
