/*
 * Compiles a vertex and a fragment stage from source text, links them, and owns the resulting GL
 * program through a move-only handle in which 0 means no program. Build puts the same header
 * before both stages, so a variant is fixed at compile time. The GL context must be current for
 * building and for destroying a built program.
 */
#include "platform/desktop/ShaderProgram.h"

#include <utility>

namespace Desktop {

namespace {

std::string Log(GLuint obj, bool program) {
    GLint len = 0;
    program ? glGetProgramiv(obj, GL_INFO_LOG_LENGTH, &len) : glGetShaderiv(obj, GL_INFO_LOG_LENGTH, &len);
    // GL's length counts the terminating null; a length of 0 still yields a one-byte string.
    std::string s(std::size_t(len > 0 ? len : 1), '\0');
    program ? glGetProgramInfoLog(obj, len, nullptr, s.data()) : glGetShaderInfoLog(obj, len, nullptr, s.data());
    return s;
}

GLuint Compile(GLenum type, const std::string& source, std::string& error) {
    GLuint s = glCreateShader(type);
    const char* src = source.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        error = (type == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + Log(s, false);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

ShaderProgram::~ShaderProgram() {
    if (m_id) glDeleteProgram(m_id);
}

// Zeroing the source keeps its destructor from deleting the program a second time.
ShaderProgram::ShaderProgram(ShaderProgram&& o) noexcept : m_id(std::exchange(o.m_id, 0)) {}

ShaderProgram& ShaderProgram::operator=(ShaderProgram&& o) noexcept {
    if (this != &o) {
        if (m_id) glDeleteProgram(m_id);
        m_id = std::exchange(o.m_id, 0);
    }
    return *this;
}

bool ShaderProgram::Build(const std::string& name, const char* vertex, const char* fragment,
                          const std::vector<std::string>& defines, std::string& error) {
#if defined(__EMSCRIPTEN__)
    // WebGL2: the same GLSL in its ES dialect, which wants precisions said.
    std::string header = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
#else
    std::string header = "#version 330 core\n";
#endif
    std::string list;
    for (const auto& d : defines) {
        // Defines follow the version line, which GLSL requires first: "FOG 1" becomes "#define FOG
        // 1".
        header += "#define " + d + "\n";
        list += " " + d;
    }
    std::string why;
    GLuint vs = Compile(GL_VERTEX_SHADER, header + vertex, why);
    // Skipped after a vertex failure, so why keeps that first log.
    GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, header + fragment, why) : 0;
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        error = "shader " + name + list + ": " + why;
        return false;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Attached shaders are only marked here; GL frees them with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        error = "shader " + name + list + ": link: " + Log(p, true);
        glDeleteProgram(p);
        return false;
    }
    // Replaced only after a successful link, so a failed rebuild keeps the old program. Uniform
    // locations must be queried again afterwards.
    if (m_id) glDeleteProgram(m_id);
    m_id = p;
    return true;
}

}  // namespace Desktop
