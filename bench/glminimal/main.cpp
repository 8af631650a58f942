// bench_gl_minimal <quads> <draw calls> <warm-up frames> <frames>: the least a program can do to
// draw a frame of that many quads in that many draw calls through SDL2 and OpenGL 3.3 core, as
// bench_frame_cpu's yardstick for the game. A 1024 x 768 window; the first call draws one
// full-screen textured quad, the others share the remaining quads (64 x 64, blended) and each
// binds the next of eight textures; vertices stream through one buffer at increasing offsets,
// orphaned when the writing wraps. Presents paced to 60 a second (no vertical sync under Xvfb).
// Prints one line: "frames" n, the main thread's and the process's CPU time and the wall time
// over the measured frames in ms.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Only differences between two readings of the same clock are used. A reading of 2 s and
// 500,000,000 ns gives 2500.0.
double clock_ms(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1.0e6;
}

// Twenty bytes with no padding: position at 0, texture coordinates at 8, colour at 16. The
// attribute pointers in the draw loop hard-code these offsets, so a change of layout must be made
// there too.
struct Vertex {
    float x, y, u, v;
    unsigned color;
};

// Maps window pixels, origin top left, to clip space: x 1024 gives 1024 / 512 - 1 = 1 and y 768
// gives 1 - 768 / 384 = -1. The divisors are half the window's size and must follow it.
const char* const kVertex = R"(#version 330 core
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
out vec2 v_uv;
out vec4 v_color;
void main()
{
    gl_Position = vec4(a_pos.x / 512.0 - 1.0, 1.0 - a_pos.y / 384.0, 0.0, 1.0);
    v_uv = a_uv;
    v_color = a_color;
}
)";
// u_texture is never set, so it keeps its initial value 0 and samples texture unit 0, the one the
// loop binds to.
const char* const kFragment = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
out vec4 o_color;
void main() { o_color = texture(u_texture, v_uv) * v_color; }
)";

GLuint shader(GLenum kind, const char* text)
{
    const GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench_gl_minimal <quads> <draw calls> <warm-up frames> <frames>\n");
        return 1;
    }
    const int quads = std::max(std::atoi(argv[1]), 1);
    // No more calls than quads, so that each batch gets at least one: 3 quads in 10 calls become 3
    // calls.
    const int calls = std::min(std::max(std::atoi(argv[2]), 1), quads);
    const int warm = std::max(std::atoi(argv[3]), 0);
    const int frames = std::max(std::atoi(argv[4]), 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    // The context attributes count only if set before the context is created.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window* window =
        SDL_CreateWindow("gl minimal", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1024, 768, SDL_WINDOW_OPENGL);
    if (!window || !SDL_GL_CreateContext(window))
        return 1;
    SDL_GL_SetSwapInterval(0);

    const GLuint program = glCreateProgram();
    glAttachShader(program, shader(GL_VERTEX_SHADER, kVertex));
    glAttachShader(program, shader(GL_FRAGMENT_SHADER, kFragment));
    glLinkProgram(program);
    glUseProgram(program);
    GLuint textures[8];
    glGenTextures(8, textures);
    std::vector<unsigned> pixels(64 * 64);
    for (int t = 0; t < 8; ++t) {
        for (int i = 0; i < 64 * 64; ++i)
            pixels[std::size_t(i)] = (i % 64 + t * 29) << 8 | (i / 64) << 16 | 0xC0000000u;
        glBindTexture(GL_TEXTURE_2D, textures[t]);
        // Only level 0 is uploaded. The default minifying filter expects mipmaps and would leave
        // the texture incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    }
    GLuint vao = 0, vbo = 0, ibo = 0;
    glGenVertexArrays(1, &vao);
    // The core profile needs a bound vertex array; it also records the index buffer bound below.
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    std::vector<unsigned short> indices;
    // Two triangles a quad, so quad 1 gives 4, 5, 6, 6, 7, 4. The highest index, 15,999 * 4 + 3 =
    // 63,999, still fits 16 bits.
    for (int q = 0; q < 16000; ++q)
        for (int k : {0, 1, 2, 2, 3, 0})
            indices.push_back((unsigned short)(q * 4 + k));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    const GLsizeiptr stream = 4 << 20;
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, stream, nullptr, GL_STREAM_DRAW);
    for (GLuint a = 0; a < 3; ++a)
        glEnableVertexAttribArray(a);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // The quads of each call: the first call's is the full screen, the rest spread over it.
    auto batches = std::vector<std::vector<Vertex>>(static_cast<std::size_t>(calls));
    batches[0].push_back({0, 0, 0, 0, 0xFFFFFFFFu});
    batches[0].push_back({1024, 0, 1, 0, 0xFFFFFFFFu});
    batches[0].push_back({1024, 768, 1, 1, 0xFFFFFFFFu});
    batches[0].push_back({0, 768, 0, 1, 0xFFFFFFFFu});
    for (int q = 1; q < quads; ++q) {
        // Deals the quads out in turn: with 4 calls, quads 1, 2, 3, 4 go to calls 1, 2, 3, 1. A
        // single call takes them all, which also avoids a modulo by zero.
        const int call = calls == 1 ? 0 : 1 + (q - 1) % (calls - 1);
        // 960 and 704 are the window's size less the quad's 64, so each quad lies wholly inside.
        const float x = float((q * 97) % 960), y = float((q * 61) % 704);
        static const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& c : corners)
            batches[std::size_t(call)].push_back({x + c[0] * 64, y + c[1] * 64, c[0], c[1], 0xE0FFFFFFu});
    }

    GLsizeiptr offset = 0;
    double thread0 = 0, process0 = 0, wall0 = 0;
    Uint64 next = SDL_GetPerformanceCounter();
    const Uint64 period = SDL_GetPerformanceFrequency() / 60;
    for (int frame = 0; frame < warm + frames; ++frame) {
        // Read before the first measured frame does any work, so the warm-up stays out of the
        // totals.
        if (frame == warm) {
            thread0 = clock_ms(CLOCK_THREAD_CPUTIME_ID);
            process0 = clock_ms(CLOCK_PROCESS_CPUTIME_ID);
            wall0 = clock_ms(CLOCK_MONOTONIC);
        }
        SDL_Event e;
        while (SDL_PollEvent(&e)) {}
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        for (int c = 0; c < calls; ++c) {
            const std::vector<Vertex>& b = batches[std::size_t(c)];
            const GLsizeiptr bytes = GLsizeiptr(b.size() * sizeof(Vertex));
            if (bytes == 0)
                continue;
            // New storage lets draws still in flight keep the old one, so writing can restart at 0
            // without overwriting their vertices.
            if (offset + bytes > stream) {
                glBufferData(GL_ARRAY_BUFFER, stream, nullptr, GL_STREAM_DRAW);
                offset = 0;
            }
            // Unsynchronised mapping does not wait for the GPU. It relies on the offset only
            // growing until the buffer is orphaned, so no earlier draw reads this range.
            void* dst = glMapBufferRange(GL_ARRAY_BUFFER, offset, bytes,
                                         GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
            std::memcpy(dst, b.data(), std::size_t(bytes));
            glUnmapBuffer(GL_ARRAY_BUFFER);
            const auto at = [offset](std::size_t field) {
                return reinterpret_cast<const void*>(offset + GLsizeiptr(field));
            };
            // Set again for each call because the indices start at 0 in each batch: the moved base
            // makes index 0 this batch's first vertex.
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), at(0));
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), at(8));
            glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), at(16));
            glBindTexture(GL_TEXTURE_2D, textures[c % 8]);
            // Four vertices make six indices, so a batch of 8 vertices draws 12.
            glDrawElements(GL_TRIANGLES, GLsizei(b.size() / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
            offset += bytes;
        }
        SDL_GL_SwapWindow(window);
        // The deadline advances by a fixed period, so small delays do not add up. A frame that
        // misses it restarts the schedule from now, instead of rushing later frames to catch up.
        next += period;
        const Uint64 now = SDL_GetPerformanceCounter();
        if (now < next)
            SDL_Delay(Uint32((next - now) * 1000 / SDL_GetPerformanceFrequency()));
        else
            next = now;
    }
    // The pacing sleeps show in the wall time but hardly in the CPU times. The process figure also
    // covers threads other than this one.
    std::printf("frames %d main_cpu_ms %.1f process_cpu_ms %.1f wall_ms %.1f\n", frames,
                clock_ms(CLOCK_THREAD_CPUTIME_ID) - thread0, clock_ms(CLOCK_PROCESS_CPUTIME_ID) - process0,
                clock_ms(CLOCK_MONOTONIC) - wall0);
    return 0;
}
