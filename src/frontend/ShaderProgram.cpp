/*
 * Compiles a vertex and a fragment stage, links them into one GL program and sets its uniforms by
 * name. Build must come before Use and the setters, and all of them, the destructor included, need
 * the GL context to be current.
 */
#include "frontend/ShaderProgram.h"

#include <stdexcept>

#include <glm/gtc/type_ptr.hpp>

#include "frontend/FrameLoop.h"

namespace frontend {
namespace {

// Returns the shader without checking it; a failure surfaces at the link in Build.
GLuint Compile(GLenum stage, const char* desktopSource) {
  const std::string text = ShaderForThisPlace(desktopSource);
  // GL copies the source during glShaderSource, so `text` may go out of scope on return.
  const char* source = text.c_str();
  const GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  return shader;
}

// Why a stage did not compile, or an empty text when it did.
std::string CompileError(const std::string& name, GLuint shader, GLenum stage) {
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return {};
  char log[2048] = {};
  glGetShaderInfoLog(shader, sizeof log, nullptr, log);
  return "shader " + name + (stage == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)") + ": " + log;
}

}  // namespace

// Zero means Build never created a program, so no GL call is made.
ShaderProgram::~ShaderProgram() {
  if (program_) glDeleteProgram(program_);
}

void ShaderProgram::Build(const std::string& name, const char* vertexSource, const char* fragmentSource) {
  // Every status asked for waits for the driver to finish its work (in a browser, a round trip
  // to its GPU process): only the link's is asked, and a stage's own only to say why it failed.
  const GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource);
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource);
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glLinkProgram(program_);
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  std::string error;
  // The stages are asked first because a broken stage also fails the link, and its own log names
  // the cause; the link log is used only when both compiled.
  if (!ok) {
    error = CompileError(name, vs, GL_VERTEX_SHADER);
    if (error.empty()) error = CompileError(name, fs, GL_FRAGMENT_SHADER);
    if (error.empty()) {
      char log[2048] = {};
      glGetProgramInfoLog(program_, sizeof log, nullptr, log);
      error = "shader " + name + " (link): " + log;
    }
  }
  // Attached shaders are only marked here and go when the program does. This waits until the logs
  // are read, yet precedes the throw so a failure does not leak them.
  glDeleteShader(vs);
  glDeleteShader(fs);
  if (!ok) throw std::runtime_error(error);
}

// A name the linked program does not use gives -1, which is cached as well; GL silently ignores
// uniform calls at -1, so a misspelt name raises no error.
GLint ShaderProgram::Location(const char* name) {
  if (auto it = locations_.find(name); it != locations_.end()) return it->second;
  const GLint at = glGetUniformLocation(program_, name);
  locations_.emplace(name, at);
  return at;
}

// The glUniform calls write to the program currently in use, so call Use first.
void ShaderProgram::Set(const char* name, int v) { glUniform1i(Location(name), v); }
void ShaderProgram::Set(const char* name, float v) { glUniform1f(Location(name), v); }
void ShaderProgram::Set(const char* name, const glm::vec2& v) { glUniform2fv(Location(name), 1, glm::value_ptr(v)); }
void ShaderProgram::Set(const char* name, const glm::vec3& v) { glUniform3fv(Location(name), 1, glm::value_ptr(v)); }
void ShaderProgram::Set(const char* name, const glm::vec4& v) { glUniform4fv(Location(name), 1, glm::value_ptr(v)); }
// GL_FALSE means no transposing: glm stores matrices by column, as GL expects.
void ShaderProgram::Set(const char* name, const glm::mat3& m) {
  glUniformMatrix3fv(Location(name), 1, GL_FALSE, glm::value_ptr(m));
}
void ShaderProgram::Set(const char* name, const glm::mat4& m) {
  glUniformMatrix4fv(Location(name), 1, GL_FALSE, glm::value_ptr(m));
}

}  // namespace frontend
