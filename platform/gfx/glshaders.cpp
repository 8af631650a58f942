// The shaders: one vertex shader, and a fragment shader variant per stage set-up, compiled and
// linked on first use.
#include <array>
#include <string>

#include "platform/gfx/glprivate.h"

namespace tev::gfx::detail {
namespace {

const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_color;
layout(location = 2) in vec2 a_uv0;
layout(location = 3) in vec2 a_uv1;
uniform mat4 u_transform;
uniform vec2 u_pixel;
out vec4 v_color;
out vec2 v_uv0;
out vec2 v_uv1;
void main()
{
    vec4 p = u_transform * vec4(a_position, 1.0);
    // Direct3D's pixel centres sit on whole coordinates, GL's half a pixel further right and,
    // counted from the top, half a pixel further down. Depth 0..1 becomes GL's -1..1.
    p.x += u_pixel.x * p.w;
    p.y -= u_pixel.y * p.w;
    p.z = 2.0 * p.z - p.w;
    gl_Position = p;
    v_color = a_color.bgra; // the bytes of a little-endian ARGB word are B, G, R, A
    v_uv0 = a_uv0;
    v_uv1 = a_uv1;
}
)";

// The fragment shader comes in variants: the stage set-up (which stages run, their operations and
// arguments, the coordinate sets, the alpha test's function) is written into each variant as
// straight-line code (fragment_main). A shader that chose among the operations at run time, from
// uniforms or even from constant arrays in a loop, costs llvmpipe every choice for every fragment:
// five times the blending itself.
const char* const kFragmentHead = R"(#version 330 core
in vec4 v_color;
in vec2 v_uv0;
in vec2 v_uv1;
uniform sampler2D u_texture0;
uniform sampler2D u_texture1;
uniform vec4 u_factor;
uniform int u_alpha_ref;
out vec4 o_color;
)";

GLuint compile(GLenum kind, const char* source)
{
    const GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// The main function of the fragment shader for a stage set-up, in the fixed-function model: each
// enabled stage combines two arguments (diffuse, current, its texture, the factor; optionally
// complemented or replicated from alpha) into the current colour, then the alpha test.
std::string fragment_main(const std::array<GLint, 17>& k)
{
    auto arg = [](GLint a) {
        const int sel = a & 15;
        std::string v = sel == 0 ? "v_color" : sel == 1 ? "current" : sel == 2 ? "tex" : sel == 3 ? "u_factor" : "vec4(0.0)";
        if ((a & 16) != 0) {
            v = "(vec4(1.0) - " + v + ")";
        }
        if ((a & 32) != 0) {
            v = "vec4(" + v + ".a)";
        }
        return v;
    };
    auto combine = [&arg](GLint op, GLint x, GLint y) -> std::string {
        const std::string a1 = arg(x);
        const std::string a2 = arg(y);
        switch (op) {
        case 2: return a1;
        case 3: return a2;
        case 4: return a1 + " * " + a2;
        case 5: return a1 + " * " + a2 + " * 2.0";
        case 6: return a1 + " * " + a2 + " * 4.0";
        case 7: return a1 + " + " + a2;
        case 8: return a1 + " + " + a2 + " - 0.5";
        case 9: return "(" + a1 + " + " + a2 + " - 0.5) * 2.0";
        case 10: return a1 + " - " + a2;
        case 11: return a1 + " + " + a2 + " - " + a1 + " * " + a2;
        case 12: return "mix(" + a2 + ", " + a1 + ", v_color.a)";
        case 13: return "mix(" + a2 + ", " + a1 + ", tex.a)";
        case 14: return "mix(" + a2 + ", " + a1 + ", u_factor.a)";
        case 15: return a1 + " + " + a2 + " * (1.0 - tex.a)";
        case 16: return "mix(" + a2 + ", " + a1 + ", current.a)";
        default: return "current";
        }
    };
    std::string out = "void main()\n{\n    vec4 current = v_color;\n";
    for (int i = 0; i < 2; ++i) {
        if (k[std::size_t(i)] == 0) {
            continue;
        }
        const GLint* c = &k[std::size_t(2 + 3 * i)];
        const GLint* a = &k[std::size_t(8 + 3 * i)];
        const std::string unit = std::to_string(i);
        out += "    {\n        vec4 tex = texture(u_texture" + unit + ", " + (k[std::size_t(14 + i)] == 0 ? "v_uv0" : "v_uv1") +
               ");\n";
        out += "        vec3 rgb = (" + combine(c[0], c[1], c[2]) + ").rgb;\n";
        out += "        float alpha = " + (a[0] == 1 ? std::string("current.a") : "(" + combine(a[0], a[1], a[2]) + ").a") +
               ";\n";
        out += "        current = clamp(vec4(rgb, alpha), 0.0, 1.0);\n    }\n";
    }
    static const char* const compare[] = {nullptr, "false", "<", "==", "<=", ">", "!=", ">="};
    const GLint func = k[16];
    if (func == 1) {
        out += "    discard;\n";
    } else if (func >= 2 && func <= 7) {
        out += "    if (!(int(current.a * 255.0 + 0.5) " + std::string(compare[func]) + " u_alpha_ref))\n        discard;\n";
    }
    out += "    o_color = current;\n}\n";
    return out;
}

} // namespace

bool GlDevice::make_shaders()
{
    m_vertex_shader = compile(GL_VERTEX_SHADER, kVertexShader);
    return m_vertex_shader && program_for(StageKey{});
}

GlDevice::Program* GlDevice::program_for(const StageKey& key)
{
    if (m_last_program && key == m_last_key) {
        return m_last_program;
    }
    const auto found = m_programs.find(key);
    if (found != m_programs.end()) {
        if (!found->second.name) {
            return nullptr;
        }
        m_last_key = key;
        m_last_program = &found->second;
        return m_last_program;
    }
    Program& p = m_programs[key];
    const std::string text = std::string(kFragmentHead) + fragment_main(key);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, text.c_str());
    if (!fs) {
        return nullptr;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, m_vertex_shader);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDetachShader(program, m_vertex_shader);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        glDeleteProgram(program);
        return nullptr;
    }
    p.name = program;
    p.transform = glGetUniformLocation(program, "u_transform");
    p.pixel = glGetUniformLocation(program, "u_pixel");
    p.factor = glGetUniformLocation(program, "u_factor");
    p.alpha_ref = glGetUniformLocation(program, "u_alpha_ref");
    glUseProgram(program);
    m_current_program = program;
    glUniform1i(glGetUniformLocation(program, "u_texture0"), 0);
    glUniform1i(glGetUniformLocation(program, "u_texture1"), 1);
    return &p;
}

} // namespace tev::gfx::detail
