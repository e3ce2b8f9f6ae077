#pragma once
// A linked GLSL 330 core program. Feature variants are compiled in with
// #define lines, never switched by uniforms: llvmpipe runs both sides of a
// uniform branch, so a disabled feature would still cost its full price.
#include <string>
#include <vector>

#include "platform/desktop/Gl.h"

namespace Desktop {

class ShaderProgram {
public:
    ShaderProgram() = default;
    ~ShaderProgram();
    ShaderProgram(ShaderProgram&& o) noexcept;
    ShaderProgram& operator=(ShaderProgram&& o) noexcept;
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    // False with error holding the compiler's or linker's log, prefixed by
    // the program's name and its defines.
    bool Build(const std::string& name, const char* vertex, const char* fragment,
               const std::vector<std::string>& defines, std::string& error);
    void Use() const { glUseProgram(m_id); }
    GLint Uniform(const char* name) const { return glGetUniformLocation(m_id, name); }
    GLuint Id() const { return m_id; }

private:
    GLuint m_id = 0;
};

}  // namespace Desktop
