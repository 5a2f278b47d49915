#pragma once
// A linked GLSL 330 core program with its uniforms looked up once by name.

#include <map>
#include <string>

#include <epoxy/gl.h>
#include <glm/glm.hpp>

namespace frontend {

class ShaderProgram {
 public:
  ShaderProgram() = default;
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;
  ~ShaderProgram();

  // Throws std::runtime_error with the driver's log when a stage does not compile or link.
  void Build(const std::string& name, const char* vertexSource, const char* fragmentSource);
  void Use() const { glUseProgram(program_); }

  void Set(const char* name, int v);
  void Set(const char* name, float v);
  void Set(const char* name, const glm::vec2& v);
  void Set(const char* name, const glm::vec3& v);
  void Set(const char* name, const glm::vec4& v);
  void Set(const char* name, const glm::mat3& m);
  void Set(const char* name, const glm::mat4& m);

 private:
  GLint Location(const char* name);

  GLuint program_ = 0;
  std::map<std::string, GLint, std::less<>> locations_;
};

}  // namespace frontend
