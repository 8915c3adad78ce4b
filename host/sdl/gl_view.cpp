// The window's OpenGL path (see gl_view.h). GL's functions are looked up through SDL, so the
// program links no GL library and runs where none is installed.
#include "host/sdl/gl_view.h"

#include <SDL_opengl.h>

#include <string_view>

#include "host/sdl/crt_shader.h"

namespace host::sdl {
namespace {

// The GL functions the view uses, looked up once a context exists.
struct Functions {
  // Load fills each pointer through SDL_GL_GetProcAddress, and the view calls the GL only through
  // these. The vertex array functions are looked up only for desktop 3.3 and ES 3.0, and the
  // buffer and attribute functions only for ES 2.0, so each path may use only its own set.
  PFNGLCREATESHADERPROC CreateShader;
  PFNGLSHADERSOURCEPROC ShaderSource;
  PFNGLCOMPILESHADERPROC CompileShader;
  PFNGLGETSHADERIVPROC GetShaderiv;
  PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog;
  PFNGLDELETESHADERPROC DeleteShader;
  PFNGLCREATEPROGRAMPROC CreateProgram;
  PFNGLATTACHSHADERPROC AttachShader;
  PFNGLLINKPROGRAMPROC LinkProgram;
  PFNGLGETPROGRAMIVPROC GetProgramiv;
  PFNGLGETPROGRAMINFOLOGPROC GetProgramInfoLog;
  PFNGLDELETEPROGRAMPROC DeleteProgram;
  PFNGLUSEPROGRAMPROC UseProgram;
  PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation;
  PFNGLUNIFORM1IPROC Uniform1i;
  PFNGLUNIFORM1FPROC Uniform1f;
  PFNGLUNIFORM4FPROC Uniform4f;
  PFNGLUNIFORM4IPROC Uniform4i;
  PFNGLGENVERTEXARRAYSPROC GenVertexArrays;
  PFNGLBINDVERTEXARRAYPROC BindVertexArray;
  PFNGLDELETEVERTEXARRAYSPROC DeleteVertexArrays;
  PFNGLBINDATTRIBLOCATIONPROC BindAttribLocation;
  PFNGLGENBUFFERSPROC GenBuffers;
  PFNGLBINDBUFFERPROC BindBuffer;
  PFNGLBUFFERDATAPROC BufferData;
  PFNGLDELETEBUFFERSPROC DeleteBuffers;
  PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer;
  PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray;
  PFNGLACTIVETEXTUREPROC ActiveTexture;
  void(APIENTRY* GenTextures)(GLsizei, GLuint*);
  void(APIENTRY* DeleteTextures)(GLsizei, const GLuint*);
  void(APIENTRY* BindTexture)(GLenum, GLuint);
  void(APIENTRY* TexParameteri)(GLenum, GLenum, GLint);
  void(APIENTRY* TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                             const void*);
  void(APIENTRY* TexSubImage2D)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum,
                                const void*);
  void(APIENTRY* PixelStorei)(GLenum, GLint);
  void(APIENTRY* Viewport)(GLint, GLint, GLsizei, GLsizei);
  void(APIENTRY* ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
  void(APIENTRY* Clear)(GLbitfield);
  void(APIENTRY* DrawArrays)(GLenum, GLint, GLsizei);
  GLenum(APIENTRY* GetError)();
  const GLubyte*(APIENTRY* GetString)(GLenum);
};
// A single table for the whole program. Every Load overwrites it, so the pointers in use are
// always those found by the latest Start.
Functions gl{};

// Stores whatever SDL found, even null, but records only the first name that was missing. Load can
// therefore try every function and still report one; if glCreateShader and glShaderSource are both
// absent, the reason names glCreateShader.
template <typename F>
bool Find(F& function, const char* name, std::string& missing) {
  function = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
  if (function == nullptr && missing.empty()) missing = name;
  return function != nullptr;
}

// One triangle that covers the viewport, made from the vertex number alone.
constexpr std::string_view kVertexShader = R"(
void main() {
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The sharp picture, one texel a window pixel.
constexpr std::string_view kSharpShader = R"(
uniform sampler2D pixels;
uniform ivec4 area;  // the viewport: x, y from the bottom left, w, h
out vec4 colour;
void main() {
  ivec2 at = ivec2(gl_FragCoord.xy) - area.xy;
  colour = vec4(texelFetch(pixels, ivec2(at.x, area.w - 1 - at.y), 0).rgb, 1.0);
}
)";

// OpenGL ES 2.0 has no vertex numbers: the same triangle's corners come from a buffer.
constexpr std::string_view kVertexShaderEs2 = R"(
attribute vec2 corner;
void main() {
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";
// Corners (0,0), (2,0) and (0,2) become (-1,-1), (3,-1) and (-1,3) after `corner * 2.0 - 1.0`, a
// triangle whose clipped part is the whole viewport. The bit arithmetic in kVertexShader yields
// the same three points for gl_VertexID 0, 1 and 2.
constexpr GLfloat kCorners[] = {0, 0, 2, 0, 0, 2};
// Program binds "corner" to this index before linking, and Build points it at kCorners and enables
// it.
constexpr GLuint kCornerAttribute = 0;

// Nor texelFetch: each window pixel reads its texel's centre (the texture is nearest). The area
// is in floats, as a medium-precision int may not hold a large window's width.
constexpr std::string_view kSharpShaderEs2 = R"(
uniform sampler2D pixels;
uniform vec4 area;  // the viewport: x, y from the bottom left, w, h
void main() {
  vec2 at = gl_FragCoord.xy - area.xy;
  gl_FragColor = vec4(texture2D(pixels, vec2(at.x, area.w - at.y) / area.zw).rgb, 1.0);
}
)";

// Start clears SDL's error before each attempt, so the text returned here belongs to that attempt;
// an empty message becomes the fixed phrase.
std::string SdlReason() {
  const char* why = SDL_GetError();
  return why != nullptr && *why != '\0' ? why : "SDL gave no reason";
}

}  // namespace

// Reset first, so no attribute left over from an earlier request reaches the new window; Start
// then sets profile and version again for each attempt.
void GlView::RequestAttributes() {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

bool GlView::Start(SDL_Window* window, bool vsync, std::string& reason) {
  // Releases any earlier context and its objects, so calling Start twice does not leak.
  Stop();
  window_ = window;
  // Desktop OpenGL 3.3 first; where it is not to be had, OpenGL ES 3.0 draws the same, and
  // OpenGL ES 2.0 (older boards' only GL) the same again with the shaders in its dialect.
  struct Choice {
    Flavour flavour;
    int profile;
    int major;
    int minor;
    const char* name;
  };
  constexpr Choice kChoices[] = {
      {Flavour::kCore33, SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, "OpenGL 3.3"},
      {Flavour::kEs30, SDL_GL_CONTEXT_PROFILE_ES, 3, 0, "OpenGL ES 3.0"},
      {Flavour::kEs20, SDL_GL_CONTEXT_PROFILE_ES, 2, 0, "OpenGL ES 2.0"},
  };
  // Collects one "name: reason" per refused flavour, joined by ", ". For example: "OpenGL 3.3: A,
  // OpenGL ES 3.0: B, OpenGL ES 2.0: C".
  std::string refused;
  for (const Choice& choice : kChoices) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, choice.profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, choice.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, choice.minor);
    SDL_ClearError();
    context_ = SDL_GL_CreateContext(window);
    if (context_ != nullptr) {
      flavour_ = choice.flavour;
      break;
    }
    refused += std::string(refused.empty() ? "" : ", ") + choice.name + ": " + SdlReason();
  }
  // All three flavours were refused. window_ is cleared as well, so the view is left exactly as it
  // was before Start and started() stays false.
  if (context_ == nullptr) {
    reason = "no OpenGL context (" + refused + ")";
    window_ = nullptr;
    return false;
  }
  // The result is not checked, so vsync is only a request.
  SDL_GL_SetSwapInterval(vsync ? 1 : 0);
  // Load must come first, since Build calls through the table, and Load needs flavour_ already
  // chosen. On failure Stop deletes whatever Build managed to create, along with the context.
  if (!Load(reason) || !Build(reason)) {
    Stop();
    return false;
  }
  return true;
}

void GlView::Stop() {
  // Not started means nothing to free. Stop may therefore run any number of times, including from
  // the destructor after a failed Start.
  if (context_ == nullptr) return;
  // GL deletions act on the current context, so this view's context is made current before its
  // objects are deleted.
  SDL_GL_MakeCurrent(window_, context_);
  if (frame_texture_ != 0) gl.DeleteTextures(1, &frame_texture_);
  if (picture_texture_ != 0) gl.DeleteTextures(1, &picture_texture_);
  if (vertex_array_ != 0) gl.DeleteVertexArrays(1, &vertex_array_);
  if (corner_buffer_ != 0) gl.DeleteBuffers(1, &corner_buffer_);
  if (sharp_program_ != 0) gl.DeleteProgram(sharp_program_);
  if (crt_program_ != 0) gl.DeleteProgram(crt_program_);
  // Zeroing the names keeps a later Stop from deleting them again, and lets Build on a new context
  // start from nothing.
  frame_texture_ = picture_texture_ = vertex_array_ = corner_buffer_ = 0;
  sharp_program_ = crt_program_ = 0;
  SDL_GL_DeleteContext(context_);
  context_ = nullptr;
  window_ = nullptr;
  geometry_ = {};
}

bool GlView::Load(std::string& reason) {
  std::string missing;
  Find(gl.CreateShader, "glCreateShader", missing);
  Find(gl.ShaderSource, "glShaderSource", missing);
  Find(gl.CompileShader, "glCompileShader", missing);
  Find(gl.GetShaderiv, "glGetShaderiv", missing);
  Find(gl.GetShaderInfoLog, "glGetShaderInfoLog", missing);
  Find(gl.DeleteShader, "glDeleteShader", missing);
  Find(gl.CreateProgram, "glCreateProgram", missing);
  Find(gl.AttachShader, "glAttachShader", missing);
  Find(gl.LinkProgram, "glLinkProgram", missing);
  Find(gl.GetProgramiv, "glGetProgramiv", missing);
  Find(gl.GetProgramInfoLog, "glGetProgramInfoLog", missing);
  Find(gl.DeleteProgram, "glDeleteProgram", missing);
  Find(gl.UseProgram, "glUseProgram", missing);
  Find(gl.GetUniformLocation, "glGetUniformLocation", missing);
  Find(gl.Uniform1i, "glUniform1i", missing);
  Find(gl.Uniform1f, "glUniform1f", missing);
  Find(gl.Uniform4f, "glUniform4f", missing);
  Find(gl.Uniform4i, "glUniform4i", missing);
  // Only the functions the chosen flavour draws with are required. An ES 2.0 driver without vertex
  // arrays is not refused, and the others need no buffer functions.
  if (flavour_ == Flavour::kEs20) {
    Find(gl.BindAttribLocation, "glBindAttribLocation", missing);
    Find(gl.GenBuffers, "glGenBuffers", missing);
    Find(gl.BindBuffer, "glBindBuffer", missing);
    Find(gl.BufferData, "glBufferData", missing);
    Find(gl.DeleteBuffers, "glDeleteBuffers", missing);
    Find(gl.VertexAttribPointer, "glVertexAttribPointer", missing);
    Find(gl.EnableVertexAttribArray, "glEnableVertexAttribArray", missing);
  } else {
    Find(gl.GenVertexArrays, "glGenVertexArrays", missing);
    Find(gl.BindVertexArray, "glBindVertexArray", missing);
    Find(gl.DeleteVertexArrays, "glDeleteVertexArrays", missing);
  }
  Find(gl.ActiveTexture, "glActiveTexture", missing);
  Find(gl.GenTextures, "glGenTextures", missing);
  Find(gl.DeleteTextures, "glDeleteTextures", missing);
  Find(gl.BindTexture, "glBindTexture", missing);
  Find(gl.TexParameteri, "glTexParameteri", missing);
  Find(gl.TexImage2D, "glTexImage2D", missing);
  Find(gl.TexSubImage2D, "glTexSubImage2D", missing);
  Find(gl.PixelStorei, "glPixelStorei", missing);
  Find(gl.Viewport, "glViewport", missing);
  Find(gl.ClearColor, "glClearColor", missing);
  Find(gl.Clear, "glClear", missing);
  Find(gl.DrawArrays, "glDrawArrays", missing);
  Find(gl.GetError, "glGetError", missing);
  Find(gl.GetString, "glGetString", missing);
  if (!missing.empty()) {
    reason = "the OpenGL library has no " + missing;
    return false;
  }
  // "?" stands in for a string the GL does not give.
  const auto text = [](GLenum name) {
    const GLubyte* s = gl.GetString(name);
    return s != nullptr ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
  };
  // An ES context's version says "OpenGL ES" itself.
  const std::string version = text(GL_VERSION);
  // A desktop version such as "4.5 (Core Profile) ..." gains the "OpenGL " prefix; an ES one
  // already begins "OpenGL ES" and is kept as it is. The renderer follows after a comma.
  version_ = (version.starts_with("OpenGL") ? "" : "OpenGL ") + version + ", " + text(GL_RENDERER);
  return true;
}

namespace {

// Compiles and links one program of the shared vertex shader and this fragment shader; 0, with
// the reason, when the GL refuses.
unsigned Program(GlView::Flavour flavour, std::string_view fragment, std::string& reason) {
  // Each shader body is appended to the header, so the #version line always comes first, as GLSL
  // requires.
  const bool es2 = flavour == GlView::Flavour::kEs20;
  std::string_view header = "#version 330 core\n";
  if (flavour == GlView::Flavour::kEs30) {
    header = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
  } else if (es2) {
    // High precision is optional in an ES 2.0 fragment shader.
    header =
        "#version 100\n#ifdef GL_FRAGMENT_PRECISION_HIGH\nprecision highp float;\n"
        "#else\nprecision mediump float;\n#endif\n";
  }
  // On a failed compile, compile returns 0, sets the reason from the info log (cut to 511
  // characters) and deletes the shader.
  const auto compile = [&](GLenum kind, std::string_view body) -> GLuint {
    const std::string text = std::string(header) + std::string(body);
    const char* source = text.c_str();
    const GLuint shader = gl.CreateShader(kind);
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint ok = 0;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
      char log[512] = {};
      gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
      reason = std::string("a shader did not compile: ") + log;
      gl.DeleteShader(shader);
      return 0;
    }
    return shader;
  };
  const GLuint vertex = compile(GL_VERTEX_SHADER, es2 ? kVertexShaderEs2 : kVertexShader);
  if (vertex == 0) return 0;
  const GLuint frag = compile(GL_FRAGMENT_SHADER, fragment);
  // The vertex shader that did compile is deleted, so a failed fragment shader leaks nothing.
  if (frag == 0) {
    gl.DeleteShader(vertex);
    return 0;
  }
  const GLuint program = gl.CreateProgram();
  gl.AttachShader(program, vertex);
  gl.AttachShader(program, frag);
  // Binding the attribute takes effect only at link time, so it must come before LinkProgram. It
  // pins "corner" to index 0, which Build feeds.
  if (es2) gl.BindAttribLocation(program, kCornerAttribute, "corner");
  gl.LinkProgram(program);
  // Once linked, the shaders are only flagged for deletion. The program keeps them attached and
  // they go when it does.
  gl.DeleteShader(vertex);
  gl.DeleteShader(frag);
  GLint ok = 0;
  gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok == 0) {
    char log[512] = {};
    gl.GetProgramInfoLog(program, sizeof log, nullptr, log);
    reason = std::string("the shaders did not link: ") + log;
    gl.DeleteProgram(program);
    return 0;
  }
  return program;
}

// Binds to whichever unit is active, so the caller selects the unit first. Nearest filtering keeps
// texels unblended and needs no mipmaps. Clamping is also what ES 2.0 requires for a texture whose
// sides are not powers of two.
void NearestTexture(GLuint texture) {
  gl.BindTexture(GL_TEXTURE_2D, texture);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

// ES 2.0 takes only the unsized format; the others get 8 bits a channel by name.
int GlView::TextureFormat() const {
  // Both flavours upload GL_RGBA bytes. Only the internal format stored on the GPU differs.
  return flavour_ == Flavour::kEs20 ? GL_RGBA : GL_RGBA8;
}

bool GlView::Build(std::string& reason) {
  const std::span<const std::uint8_t> crt = CrtShaderSource();
  const bool es2 = flavour_ == Flavour::kEs20;
  crt_program_ = Program(
      flavour_, std::string_view(reinterpret_cast<const char*>(crt.data()), crt.size()), reason);
  if (crt_program_ == 0) return false;
  sharp_program_ = Program(flavour_, es2 ? kSharpShaderEs2 : kSharpShader, reason);
  if (sharp_program_ == 0) return false;
  // These locations are cached for Show and DrawCrt. A uniform the shader lacks gives -1, and a
  // glUniform call on -1 is ignored.
  crt_picture_ = gl.GetUniformLocation(crt_program_, "picture");
  crt_scanlines_ = gl.GetUniformLocation(crt_program_, "scanlines");
  sharp_area_ = gl.GetUniformLocation(sharp_program_, "area");
  gl.UseProgram(crt_program_);
  // The frame sampler reads unit 0 and the sharp sampler reads unit 1. Each texture stays on its
  // own unit, so each draw rebinds only its own.
  gl.Uniform1i(gl.GetUniformLocation(crt_program_, "frame"), 0);
  gl.UseProgram(sharp_program_);
  gl.Uniform1i(gl.GetUniformLocation(sharp_program_, "pixels"), 1);
  // ES 2.0 draws from the corner buffer. A core profile will not draw without a bound vertex
  // array, so the others bind an empty one; their vertex shader needs no attributes.
  if (es2) {
    gl.GenBuffers(1, &corner_buffer_);
    gl.BindBuffer(GL_ARRAY_BUFFER, corner_buffer_);
    gl.BufferData(GL_ARRAY_BUFFER, sizeof kCorners, kCorners, GL_STATIC_DRAW);
    gl.VertexAttribPointer(kCornerAttribute, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    gl.EnableVertexAttribArray(kCornerAttribute);
  } else {
    gl.GenVertexArrays(1, &vertex_array_);
    gl.BindVertexArray(vertex_array_);
  }

  // The frame texture gets its fixed 320 x 200 storage here, with no data, and DrawCrt overwrites
  // it in place. The picture texture gets storage only in Resize, once its size is known.
  gl.GenTextures(1, &frame_texture_);
  gl.ActiveTexture(GL_TEXTURE0);
  NearestTexture(frame_texture_);
  gl.TexImage2D(GL_TEXTURE_2D, 0, TextureFormat(), kScreenWidth, kScreenHeight, 0, GL_RGBA,
                GL_UNSIGNED_BYTE, nullptr);
  gl.GenTextures(1, &picture_texture_);
  gl.ActiveTexture(GL_TEXTURE1);
  NearestTexture(picture_texture_);
  // One check covers every GL call made since the last GetError.
  if (gl.GetError() != GL_NO_ERROR) {
    reason = "the GL could not make the textures";
    return false;
  }
  return true;
}

Size GlView::DrawableSize() const {
  int w = 0;
  int h = 0;
  // Gives 0 x 0 when not started.
  if (window_ != nullptr) SDL_GL_GetDrawableSize(window_, &w, &h);
  return {w, h};
}

bool GlView::Resize(const Geometry& geometry, std::string& reason) {
  if (context_ == nullptr) {
    reason = "no GL context";
    return false;
  }
  // The geometry is kept even when the texture below fails, so Show still uses the new window
  // size.
  geometry_ = geometry;
  const Rect& p = geometry.picture;
  gl.ActiveTexture(GL_TEXTURE1);
  gl.BindTexture(GL_TEXTURE_2D, picture_texture_);
  // Reallocating the texture leaves its contents undefined until DrawSharp uploads rectangles into
  // it.
  gl.TexImage2D(GL_TEXTURE_2D, 0, TextureFormat(), p.width, p.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                nullptr);
  // For example, a picture wider than the GL's largest texture makes this fail with "no WxH GL
  // texture".
  if (gl.GetError() != GL_NO_ERROR) {
    reason = "no " + std::to_string(p.width) + "x" + std::to_string(p.height) + " GL texture";
    return false;
  }
  return true;
}

// The bars black, the picture's rectangle drawn by `program`, the frame shown.
void GlView::Show(int program) {
  const Rect& p = geometry_.picture;
  // GL counts viewport y from the bottom, while Rect counts from the top. A 600-high window with
  // the picture at y 50 and 500 high gives bottom = 600 - 50 - 500 = 50.
  const int bottom = geometry_.window.height - p.y - p.height;
  // The whole window is cleared black first, so whatever lies outside the picture's rectangle
  // becomes the bars.
  gl.Viewport(0, 0, geometry_.window.width, geometry_.window.height);
  gl.ClearColor(0, 0, 0, 1);
  gl.Clear(GL_COLOR_BUFFER_BIT);
  gl.Viewport(p.x, bottom, p.width, p.height);
  gl.UseProgram(static_cast<GLuint>(program));
  // The CRT program and the ES 2.0 sharp program take the area as floats; the sharp programs of
  // desktop 3.3 and ES 3.0 take it as ints.
  if (static_cast<GLuint>(program) == crt_program_) {
    gl.Uniform4f(crt_picture_, static_cast<float>(p.x), static_cast<float>(bottom),
                 static_cast<float>(p.width), static_cast<float>(p.height));
  } else if (flavour_ == Flavour::kEs20) {
    gl.Uniform4f(sharp_area_, static_cast<float>(p.x), static_cast<float>(bottom),
                 static_cast<float>(p.width), static_cast<float>(p.height));
  } else {
    gl.Uniform4i(sharp_area_, p.x, bottom, p.width, p.height);
  }
  // Rebound before every draw, in case another vertex array was bound in between.
  if (vertex_array_ != 0) gl.BindVertexArray(vertex_array_);
  // Three vertices: the one triangle, clipped to the picture's viewport.
  gl.DrawArrays(GL_TRIANGLES, 0, 3);
  SDL_GL_SwapWindow(window_);
}

bool GlView::DrawSharp(const std::uint32_t* pixels, const std::vector<Rect>& rects) {
  if (context_ == nullptr) return false;
  const Rect& p = geometry_.picture;
  gl.ActiveTexture(GL_TEXTURE1);
  gl.BindTexture(GL_TEXTURE_2D, picture_texture_);
  // RGBA pixels are four bytes each, so every row starts on a four-byte boundary.
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  if (flavour_ == Flavour::kEs20) {
    // No row length to unpack with: each rectangle goes up as whole rows.
    for (const Rect& r : rects) {
      // With no row length, a rectangle is widened to full rows from column 0. A rectangle at y 10
      // that is 5 high sends rows 10 to 14 whole, starting 10 × picture.width pixels into the
      // buffer.
      gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, r.y, p.width, r.height, GL_RGBA, GL_UNSIGNED_BYTE,
                       pixels + static_cast<std::size_t>(r.y) * p.width);
    }
  } else {
    // The row length lets a sub-rectangle be read out of the full-width picture buffer.
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, p.width);
    for (const Rect& r : rects) {
      // The source starts r.y rows down and r.x pixels in, for example 10 × width + 40 for a
      // rectangle at (40, 10).
      gl.TexSubImage2D(GL_TEXTURE_2D, 0, r.x, r.y, r.width, r.height, GL_RGBA, GL_UNSIGNED_BYTE,
                       pixels + static_cast<std::size_t>(r.y) * p.width + r.x);
    }
    // Reset to 0 so later uploads, such as DrawCrt's frame, read tightly packed rows.
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  }
  // The window is redrawn and swapped even when no rectangle changed.
  Show(static_cast<int>(sharp_program_));
  // This reports any GL error raised since the last check, including errors from the upload.
  return gl.GetError() == GL_NO_ERROR;
}

bool GlView::DrawCrt(const std::uint32_t* frame, int scanlines) {
  if (context_ == nullptr) return false;
  gl.ActiveTexture(GL_TEXTURE0);
  gl.BindTexture(GL_TEXTURE_2D, frame_texture_);
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // The whole 320 x 200 frame goes up on every call, so no earlier frame's pixels remain.
  gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kScreenWidth, kScreenHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                   frame);
  gl.UseProgram(crt_program_);
  // The scanline count reaches the shader as a float.
  gl.Uniform1f(crt_scanlines_, static_cast<float>(scanlines));
  Show(static_cast<int>(crt_program_));
  return gl.GetError() == GL_NO_ERROR;
}

}  // namespace host::sdl
