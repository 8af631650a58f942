// A 1024 x 768 frame of 3,000 alpha-blended 32 x 32 image sprites on Mesa's llvmpipe (offscreen
// EGL), drawn two ways in the one run:
// - the full path: the sprite tree's draw walk, the Artist's batching and the OpenGL device;
// - a minimal hand-written GL loop drawing the same quads (the vertices the sprites prepared) from
//   one buffer with one draw call, into an offscreen buffer shown the way the device shows its own.
// Each frame clears, draws, presents and waits for the GPU (glFinish), so both pay for their pixels.
// BM_Interleaved runs one frame of each per iteration and reports their ratio (target <= 1.15);
// interleaving keeps a busy machine from favouring either side.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/base/crtrand.h"
#include "engine/base/tstream.h"
#include "engine/render/dxartist.h"
#include "engine/render/dxdraw.h"
#include "engine/render/texture.h"
#include "engine/res/res.h"
#include "engine/skin/skin.h"
#include "engine/skin/skinnode.h"
#include "engine/sprites/imagesprite.h"
#include "engine/window/window.h"
#include "tests/support/blocktables.h"
#include "tests/support/drawscene.h"
#include "tests/support/imagefiles.h"

namespace {

using namespace tev;

constexpr int k_width = 1024;
constexpr int k_height = 768;
constexpr int k_sprites = 3000;
constexpr int k_side = 32;

// A soft disc: opaque in the middle, fading to transparent at the rim. ARGB, top row first.
std::vector<u32> disc_pixels()
{
    std::vector<u32> px(std::size_t(k_side) * k_side);
    for (int y = 0; y < k_side; ++y)
        for (int x = 0; x < k_side; ++x) {
            const float dx = float(x) - 15.5f, dy = float(y) - 15.5f;
            const float d = (dx * dx + dy * dy) / (16.0f * 16.0f);
            const u32 a = d >= 1.0f ? 0u : u32((1.0f - d) * 255.0f);
            px[std::size_t(y) * k_side + std::size_t(x)] = a << 24 | u32(x * 8) << 16 | u32(y * 8) << 8 | 0xC0u;
        }
    return px;
}

// Mainframe, resource manager, skin, a 1024 x 768 window, the draw service on the GL device, and
// 3,000 image sprites over one texture filed with the resource manager.
class FullPath {
public:
    FullPath() : m_scene({k_width, k_height, 32, 60})
    {
        artist = m_scene.artist;
        SharedPtr<DXTexture> texture(new DXTexture);
        const std::vector<u8> file = test::tga_file(k_side, k_side, disc_pixels());
        if (!texture->create_from_memory(*DXDraw::instance()->device(), file.data(), file.size()))
            std::fprintf(stderr, "image_sprites: texture not made\n");
        SharedPtr<ResRecord> record(new ResRecord);
        record->resource = texture;
        const ResKey key(rtti::TypeName<Texture>::get(), ResID("bench/disc.tga", 0));
        Res::instance()->insert_record(key, record);

        root->set_size(Vector2<float>(k_width, k_height));
        crt_srand(1);
        for (int i = 0; i < k_sprites; ++i) {
            SharedPtr<ImageSprite> s(new ImageSprite);
            s->set_texture(ResHandle<Texture>("bench/disc.tga"));
            s->set_placement(atp_full);
            s->set_size(Vector2<float>(k_side, k_side));
            s->set_position(Vector2<float>(float(rand_below(k_width - k_side)), float(rand_below(k_height - k_side))));
            s->set_color(Color(1.0f, 1.0f, 1.0f, 0.5f + float(rand_below(128)) / 255.0f));
            s->set_render_state(render_state::blend_alpha);
            root->add_child(s);
            sprites.push_back(s.get());
        }
        frame();
    }
    ~FullPath() { root = nullptr; }

    void frame()
    {
        artist->begin_scene();
        artist->clear(Color(0.0f, 0.0f, 0.0f, 1.0f));
        root->draw(*artist);
        artist->end_scene();
        glFinish();
    }

private:
    test::DrawScene m_scene;

public:
    Artist* artist = nullptr;
    SharedPtr<Sprite> root{new Sprite};
    std::vector<ImageSprite*> sprites;
};

// The reference: its own hidden window and GL 3.3 core context, a static index buffer, one vertex
// buffer refilled each frame, one program (texture times vertex colour), one draw call.
class HandGl {
public:
    struct V {
        float x, y, u, v;
        u32 rgba;
    };

    explicit HandGl(const FullPath& source)
    {
        // The same quads, as the sprites prepared them (world positions, coordinates, colours).
        for (const ImageSprite* s : source.sprites) {
            for (const Vertex& v : s->quads()[0].v) {
                auto byte = [](float c) { return u32(c <= 0.0f ? 0.0f : c >= 1.0f ? 255.0f : c * 255.0f); };
                m_vertices.push_back({v.x, v.y, v.u0, v.v0,
                                      byte(v.r) | byte(v.g) << 8 | byte(v.b) << 16 | byte(v.a) << 24});
            }
        }

        SDL_Window* previous_window = SDL_GL_GetCurrentWindow();
        SDL_GLContext previous = SDL_GL_GetCurrentContext();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        m_window = SDL_CreateWindow("reference", 0, 0, k_width, k_height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        m_context = m_window ? SDL_GL_CreateContext(m_window) : nullptr;
        if (!m_context) {
            std::fprintf(stderr, "image_sprites: no reference context: %s\n", SDL_GetError());
            return;
        }
        SDL_GL_MakeCurrent(m_window, m_context);
        SDL_GL_SetSwapInterval(0);

        const char* vs = "#version 330 core\n"
                         "layout(location = 0) in vec2 a_pos; layout(location = 1) in vec2 a_uv;\n"
                         "layout(location = 2) in vec4 a_color; uniform vec2 u_scale;\n"
                         "out vec2 v_uv; out vec4 v_color;\n"
                         "void main() { gl_Position = vec4(a_pos * u_scale + vec2(-1.0, 1.0), 0.0, 1.0);\n"
                         "  v_uv = a_uv; v_color = a_color; }\n";
        const char* fs = "#version 330 core\n"
                         "in vec2 v_uv; in vec4 v_color; uniform sampler2D u_texture; out vec4 o_color;\n"
                         "void main() { o_color = texture(u_texture, v_uv) * v_color; }\n";
        m_program = glCreateProgram();
        for (auto [kind, text] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}}) {
            const GLuint sh = glCreateShader(kind);
            glShaderSource(sh, 1, &text, nullptr);
            glCompileShader(sh);
            glAttachShader(m_program, sh);
            glDeleteShader(sh);
        }
        glLinkProgram(m_program);
        glUseProgram(m_program);
        glUniform2f(glGetUniformLocation(m_program, "u_scale"), 2.0f / k_width, -2.0f / k_height);
        glUniform1i(glGetUniformLocation(m_program, "u_texture"), 0);

        glGenVertexArrays(1, &m_vao);
        glBindVertexArray(m_vao);
        glGenBuffers(1, &m_vbo);
        glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(0));
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(8));
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V), reinterpret_cast<void*>(16));
        for (GLuint i = 0; i < 3; ++i)
            glEnableVertexAttribArray(i);
        std::vector<u16> indices;
        for (u16 q = 0; q < k_sprites; ++q)
            for (u16 k : {0, 1, 2, 2, 3, 0})
                indices.push_back(u16(q * 4 + k));
        glGenBuffers(1, &m_ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);

        const std::vector<u32> px = disc_pixels();
        glGenTextures(1, &m_texture);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, k_side, k_side, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, px.data());

        // The back buffer without alpha, as the device keeps its own.
        glGenRenderbuffers(1, &m_color);
        glBindRenderbuffer(GL_RENDERBUFFER, m_color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, k_width, k_height);
        glGenFramebuffers(1, &m_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_color);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glViewport(0, 0, k_width, k_height);

        SDL_GL_MakeCurrent(previous_window, previous);
    }

    ~HandGl()
    {
        if (!m_context)
            return;
        SDL_Window* previous_window = SDL_GL_GetCurrentWindow();
        SDL_GLContext previous = SDL_GL_GetCurrentContext();
        SDL_GL_MakeCurrent(m_window, m_context);
        glDeleteFramebuffers(1, &m_fbo);
        glDeleteRenderbuffers(1, &m_color);
        glDeleteTextures(1, &m_texture);
        glDeleteBuffers(1, &m_vbo);
        glDeleteBuffers(1, &m_ibo);
        glDeleteVertexArrays(1, &m_vao);
        glDeleteProgram(m_program);
        SDL_GL_MakeCurrent(previous_window, previous);
        SDL_GL_DeleteContext(m_context);
        SDL_DestroyWindow(m_window);
    }

    bool ready() const { return m_context != nullptr; }

    void frame()
    {
        SDL_Window* previous_window = SDL_GL_GetCurrentWindow();
        SDL_GLContext previous = SDL_GL_GetCurrentContext();
        SDL_GL_MakeCurrent(m_window, m_context);
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
        const GLsizeiptr bytes = GLsizeiptr(m_vertices.size() * sizeof(V));
        glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, m_vertices.data());
        glDrawElements(GL_TRIANGLES, k_sprites * 6, GL_UNSIGNED_SHORT, nullptr);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, k_width, k_height, 0, 0, k_width, k_height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        SDL_GL_SwapWindow(m_window);
        glFinish();
        SDL_GL_MakeCurrent(previous_window, previous);
    }

private:
    std::vector<V> m_vertices;
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    GLuint m_program = 0, m_vao = 0, m_vbo = 0, m_ibo = 0, m_texture = 0, m_color = 0, m_fbo = 0;
};

void headless()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
}

// With range(0) sprites shown (0: the frame's fixed cost).
void BM_ImageSpritesFullPath(benchmark::State& state)
{
    headless();
    FullPath full;
    for (std::size_t i = std::size_t(state.range(0)); i < full.sprites.size(); ++i)
        full.sprites[i]->set_hidden(true);
    for (auto _ : state)
        full.frame();
    state.SetItemsProcessed(std::int64_t(state.iterations()) * k_sprites);
    state.counters["draw_calls"] = double(full.artist->draw_calls());
}
BENCHMARK(BM_ImageSpritesFullPath)->Arg(k_sprites)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_ImageSpritesHandWrittenGl(benchmark::State& state)
{
    headless();
    FullPath full;
    HandGl hand(full);
    if (!hand.ready()) {
        state.SkipWithError("no GL context");
        return;
    }
    for (auto _ : state)
        hand.frame();
    state.SetItemsProcessed(std::int64_t(state.iterations()) * k_sprites);
}
BENCHMARK(BM_ImageSpritesHandWrittenGl)->Unit(benchmark::kMillisecond);

// One frame of each per iteration; the counters give each side's mean and their ratio.
void BM_ImageSpritesInterleaved(benchmark::State& state)
{
    headless();
    FullPath full;
    HandGl hand(full);
    if (!hand.ready()) {
        state.SkipWithError("no GL context");
        return;
    }
    using clock = std::chrono::steady_clock;
    double full_s = 0.0, hand_s = 0.0;
    for (auto _ : state) {
        const auto t0 = clock::now();
        full.frame();
        const auto t1 = clock::now();
        hand.frame();
        const auto t2 = clock::now();
        full_s += std::chrono::duration<double>(t1 - t0).count();
        hand_s += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = double(state.iterations());
    state.counters["full_ms"] = 1000.0 * full_s / n;
    state.counters["hand_ms"] = 1000.0 * hand_s / n;
    state.counters["ratio"] = hand_s > 0.0 ? full_s / hand_s : 0.0;
}
BENCHMARK(BM_ImageSpritesInterleaved)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

// The registration blocks of the libraries this benchmark links.
const tev::test::FolderBlocks bench_blocks(__FILE__, [] { return tev::test::sprite_blocks(); });
