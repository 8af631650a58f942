// One draw: the device's state turned into GL state (only what changed is set), the shader
// variant of its stages, and the vertices and indices it reads.
#include <algorithm>
#include <cstring>

#include "platform/gfx/glprivate.h"

namespace tev::gfx::detail {
namespace {

// Carries out one draw. draw() settles viewport, blending and culling, then binds textures and
// samplers while building the key that picks the shader program, then fills that program's
// uniforms and last prepares vertices and indices. State is compared with a record of what GL was
// last given and sent only on a difference, so code elsewhere that changes it has to clear or
// match the record, as fill() does with view_set. Dynamic buffers are copied into a ring by
// stream_range(), others are kept current by upload(), and the first vertex of the draw call
// depends on which.
GLenum blend_factor(std::uint32_t b)
{
    switch (static_cast<Blend>(b)) {
    case Blend::zero: return GL_ZERO;
    case Blend::one: return GL_ONE;
    case Blend::src_color: return GL_SRC_COLOR;
    case Blend::inv_src_color: return GL_ONE_MINUS_SRC_COLOR;
    case Blend::src_alpha: return GL_SRC_ALPHA;
    case Blend::inv_src_alpha: return GL_ONE_MINUS_SRC_ALPHA;
    case Blend::dest_alpha: return GL_DST_ALPHA;
    case Blend::inv_dest_alpha: return GL_ONE_MINUS_DST_ALPHA;
    case Blend::dest_color: return GL_DST_COLOR;
    case Blend::inv_dest_color: return GL_ONE_MINUS_DST_COLOR;
    case Blend::src_alpha_sat: return GL_SRC_ALPHA_SATURATE;
    }
    return GL_ONE;
}

GLenum blend_equation(std::uint32_t op)
{
    switch (static_cast<BlendOp>(op)) {
    case BlendOp::subtract: return GL_FUNC_SUBTRACT;
    case BlendOp::rev_subtract: return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOp::min: return GL_MIN;
    case BlendOp::max: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

GLint wrap_mode(std::uint32_t a)
{
    switch (static_cast<TextureAddress>(a)) {
    case TextureAddress::mirror: return GL_MIRRORED_REPEAT;
    case TextureAddress::clamp: return GL_CLAMP_TO_EDGE;
    case TextureAddress::border: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
}

// Everything but point and none is linear. Neither result names a mipmap mode, so as a minifying
// filter they sample the base level alone.
GLint filter_mode(std::uint32_t f)
{
    return static_cast<TextureFilter>(f) == TextureFilter::point || static_cast<TextureFilter>(f) == TextureFilter::none
               ? GL_NEAREST
               : GL_LINEAR;
}

GLenum primitive_mode(PrimitiveType t)
{
    switch (t) {
    case PrimitiveType::point_list: return GL_POINTS;
    case PrimitiveType::line_list: return GL_LINES;
    case PrimitiveType::line_strip: return GL_LINE_STRIP;
    case PrimitiveType::triangle_list: return GL_TRIANGLES;
    case PrimitiveType::triangle_strip: return GL_TRIANGLE_STRIP;
    case PrimitiveType::triangle_fan: return GL_TRIANGLE_FAN;
    }
    return GL_TRIANGLES;
}

bool reads_texture(std::uint32_t op, std::uint32_t arg1, std::uint32_t arg2)
{
    const auto o = static_cast<TextureOp>(op);
    if (o == TextureOp::blend_texture_alpha || o == TextureOp::blend_texture_alpha_pm) {
        return true;
    }
    // The low four bits choose the source. Flags above them are masked off, so texture | 0x10
    // still counts as the texture.
    const auto sel = [](std::uint32_t a) { return static_cast<TextureArg>(a & 15) == TextureArg::texture; };
    switch (o) {
    case TextureOp::disable: return false;
    case TextureOp::select_arg1: return sel(arg1);
    case TextureOp::select_arg2: return sel(arg2);
    default: return sel(arg1) || sel(arg2);
    }
}

} // namespace

void GlDevice::draw(const DrawCall& call)
{
    m_gl->make_current();
    const StateBlock& s = m_state;
    apply_viewport(s.viewport);
    apply_raster(s);
    Program* program = program_for(bind_stages(s));
    if (!program) {
        return;
    }
    if (m_current_program != program->name) {
        glUseProgram(program->name);
        m_current_program = program->name;
    }
    set_uniforms(*program, s);
    const VertexSource v = point_vertices(call);
    const GLenum mode = primitive_mode(call.type);
    if (!call.indexed) {
        // A static buffer is pointed at from its start, so start_vertex serves as it is. A
        // streamed copy holds only the vertices of this draw: placed at byte 640 with a stride of
        // 32, it starts at vertex 20.
        glDrawArrays(mode, v.streamed ? GLint(v.base) : GLint(call.start_vertex), GLsizei(call.num_vertices));
        return;
    }
    draw_indexed(call, mode, v);
}

// The viewport is also the scissor box.
void GlDevice::apply_viewport(const Viewport& vp)
{
    // The device counts y down from the top, GL up from the bottom. On a target 600 high, y 100
    // and height 200 give 600 - 300 = 300. A target of another height changes the result, so the
    // comparison below notices that too.
    const GLint vy = GLint(target()->height) - GLint(vp.y + vp.height);
    const GLint view[4] = {GLint(vp.x), vy, GLint(vp.width), GLint(vp.height)};
    if (!m_bound.view_set || std::memcmp(view, m_bound.view, sizeof view) != 0) {
        glViewport(view[0], view[1], view[2], view[3]);
        glScissor(view[0], view[1], view[2], view[3]);
        std::memcpy(m_bound.view, view, sizeof view);
        m_bound.view_set = true;
    }
    if (!m_bound.mask_set) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        m_bound.mask_set = true;
    }
}

void GlDevice::apply_raster(const StateBlock& s)
{
    const bool blend = s.rs(RenderState::alpha_blend_enable) != 0;
    const GLenum src = blend_factor(s.rs(RenderState::src_blend));
    const GLenum dst = blend_factor(s.rs(RenderState::dest_blend));
    const GLenum op = blend_equation(s.rs(RenderState::blend_op));
    RasterState& r = m_raster;
    if (!r.set || blend != r.blend) {
        if (blend) {
            glEnable(GL_BLEND);
        } else {
            glDisable(GL_BLEND);
        }
    }
    // Factors and equation are sent only while blending is on. r.blend must still hold the
    // previous draw's value here: if the first draw had blending off, r.src and the rest were
    // never sent, and !r.blend is what forces them out when blending comes on.
    if (blend && (!r.set || !r.blend || src != r.src || dst != r.dst || op != r.op)) {
        glBlendFunc(src, dst);
        glBlendEquation(op);
        r.src = src;
        r.dst = dst;
        r.op = op;
    }
    r.blend = blend;
    const std::uint32_t cull = s.rs(RenderState::cull_mode);
    if (!r.set || cull != r.cull) {
        // Both name the winding as seen on screen; GL's front faces are the counter-clockwise ones.
        switch (static_cast<Cull>(cull)) {
        case Cull::cw:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            break;
        case Cull::ccw:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_FRONT);
            break;
        default: glDisable(GL_CULL_FACE); break;
        }
        glFrontFace(GL_CCW);
        r.cull = cull;
    }
    r.set = true;
}

// The key: stage on (2), colour stage (6: op and two arguments each), alpha stage (6), coordinate
// set (2), alpha function.
GlDevice::StageKey GlDevice::bind_stages(const StateBlock& s)
{
    // A pass of its own: pending storage is dealt with for both stages before the second loop
    // binds textures, so that work cannot disturb a binding already made.
    for (int i = 0; i < kStageCount; ++i) {
        if (s.textures[i] && s.textures[i]->gl_storage_pending) {
            make_storage(*s.textures[i]);
        }
    }
    // With two stages the slots are 0-1 stage on, 2-7 colour, 8-13 alpha, 14-15 coordinate set and
    // 16 alpha function.
    StageKey key{};
    bool enabled = true;
    for (int i = 0; i < kStageCount; ++i) {
        const std::uint32_t cop = s.ts(i, StageState::color_op);
        const std::uint32_t aop = s.ts(i, StageState::alpha_op);
        if (static_cast<TextureOp>(cop) == TextureOp::disable) {
            enabled = false; // this stage and every later one
        }
        const bool has_texture = s.textures[i] != nullptr;
        const bool needs_texture =
            reads_texture(cop, s.ts(i, StageState::color_arg1), s.ts(i, StageState::color_arg2)) ||
            reads_texture(aop, s.ts(i, StageState::alpha_arg1), s.ts(i, StageState::alpha_arg2));
        // A stage that samples no bound texture passes its input on (stage 0: the diffuse colour).
        key[i] = enabled && (has_texture || !needs_texture) ? 1 : 0;
        GLint* color = &key[2 + i * 3];
        color[0] = GLint(cop);
        color[1] = GLint(s.ts(i, StageState::color_arg1));
        color[2] = GLint(s.ts(i, StageState::color_arg2));
        GLint* alpha = &key[2 + kStageCount * 3 + i * 3];
        alpha[0] = GLint(aop);
        alpha[1] = GLint(s.ts(i, StageState::alpha_arg1));
        alpha[2] = GLint(s.ts(i, StageState::alpha_arg2));
        // A vertex carries two coordinate sets, so only the lowest bit counts: index 2 means set
        // 0, 3 means set 1.
        key[2 + kStageCount * 6 + i] = GLint(s.ts(i, StageState::tex_coord_index) & 1);

        bind_stage_texture(i, has_texture ? GLuint(s.textures[i]->gl_name) : 0);
        apply_sampler(i, s);
    }
    // 0 stands for no alpha test. The reference value is a uniform, so changing it needs no other
    // program.
    key[16] = s.rs(RenderState::alpha_test_enable) ? GLint(s.rs(RenderState::alpha_func)) : 0;
    return key;
}

void GlDevice::bind_stage_texture(int stage, GLuint name)
{
    // texture_set tells a unit not yet known from one known to hold name 0.
    if (m_bound.texture_set[stage] && m_bound.texture[stage] == name) {
        return;
    }
    if (m_bound.active != stage) {
        glActiveTexture(GLenum(GL_TEXTURE0 + stage));
        m_bound.active = stage;
    }
    glBindTexture(GL_TEXTURE_2D, name);
    m_bound.texture[stage] = name;
    m_bound.texture_set[stage] = true;
}

void GlDevice::apply_sampler(int stage, const StateBlock& s)
{
    const GLuint sm = m_samplers[stage];
    SamplerParams& had = m_sampler_params[stage];
    const GLint wrap_s = wrap_mode(s.ts(stage, StageState::address_u));
    const GLint wrap_t = wrap_mode(s.ts(stage, StageState::address_v));
    const GLint mag = filter_mode(s.ts(stage, StageState::mag_filter));
    const GLint min = filter_mode(s.ts(stage, StageState::min_filter));
    const std::uint32_t border_argb = s.ts(stage, StageState::border_color);
    if (!had.set || wrap_s != had.wrap_s) {
        glSamplerParameteri(sm, GL_TEXTURE_WRAP_S, wrap_s);
    }
    if (!had.set || wrap_t != had.wrap_t) {
        glSamplerParameteri(sm, GL_TEXTURE_WRAP_T, wrap_t);
    }
    if (!had.set || mag != had.mag) {
        glSamplerParameteri(sm, GL_TEXTURE_MAG_FILTER, mag);
    }
    if (!had.set || min != had.min) {
        glSamplerParameteri(sm, GL_TEXTURE_MIN_FILTER, min);
    }
    if (!had.set || border_argb != had.border) {
        float border[4];
        unpack_argb(border_argb, border);
        glSamplerParameterfv(sm, GL_TEXTURE_BORDER_COLOR, border);
    }
    had = SamplerParams{true, wrap_s, wrap_t, mag, min, border_argb};
}

// Uniform values live in the program object, so each Program keeps its own record, and going back
// to a program resends only what changed meanwhile. The program must already be in use, since
// glUniform calls write to that one.
void GlDevice::set_uniforms(Program& p, const StateBlock& s)
{
    const Viewport& vp = s.viewport;
    const Matrix4 m = matrix_multiply(matrix_multiply(s.world, s.view), s.projection);
    // Row vectors times a matrix are that matrix's transpose times columns, and GL reads the
    // rows as columns: the array goes in as it is.
    const float pixel[2] = {1.0f / float(vp.width), 1.0f / float(vp.height)};
    const std::uint32_t factor_argb = s.rs(RenderState::texture_factor);
    const GLint alpha_ref = GLint(s.rs(RenderState::alpha_ref) & 0xFF);
    const bool fresh = !p.set;
    // Compared bit by bit: 0.0 against -0.0 costs one needless upload, while a NaN equal in its
    // bits is not sent again.
    if (fresh || std::memcmp(&m, &p.transform_value, sizeof m) != 0) {
        glUniformMatrix4fv(p.transform, 1, GL_FALSE, &m.m[0][0]);
        p.transform_value = m;
    }
    if (fresh || std::memcmp(pixel, p.pixel_value, sizeof pixel) != 0) {
        glUniform2f(p.pixel, pixel[0], pixel[1]);
        std::memcpy(p.pixel_value, pixel, sizeof pixel);
    }
    if (fresh || factor_argb != p.factor_value) {
        float factor[4];
        unpack_argb(factor_argb, factor);
        glUniform4fv(p.factor, 1, factor);
        p.factor_value = factor_argb;
    }
    if (fresh || alpha_ref != p.alpha_ref_value) {
        glUniform1i(p.alpha_ref, alpha_ref);
        p.alpha_ref_value = alpha_ref;
    }
    p.set = true;
}

// The attributes point at the start of the vertex buffer and stay put while it and the stride
// do; a streamed draw reaches its copy through the first vertex (or the index bias) instead.
// A copy that does not start on a whole vertex is pointed at directly.
GlDevice::VertexSource GlDevice::point_vertices(const DrawCall& call)
{
    BufferData& vb = *stream();
    // The range of vertices this draw can reach, no more. With base_vertex 100, min_index 20, 40
    // vertices and stride 32, first is 120 and the bytes are 3840 up to 5120.
    const std::uint32_t first = call.indexed ? call.base_vertex + call.min_index : call.start_vertex;
    const std::uint32_t end = (first + call.num_vertices) * call.stride;
    VertexSource v;
    v.streamed = (vb.usage & usage::dynamic) != 0;
    std::uint64_t pointed_at = 0;
    GLuint vertex_name = 0;
    if (v.streamed) {
        const std::uint64_t at = stream_range(m_vertex_stream, vb, first * call.stride, end, call.stride);
        // Read after stream_range(), which may have moved on to the next buffer of the ring.
        vertex_name = m_vertex_stream.names[m_vertex_stream.current];
        v.base = at / call.stride;
        // A new copy is aligned to the stride, but a reused one keeps its old place. Copied with
        // stride 40 to byte 40 and now drawn with stride 32, it is 8 bytes past a vertex, so the
        // attributes point at byte 40 and the draw starts at vertex 0.
        if (at % call.stride != 0) {
            pointed_at = at;
            v.base = 0;
        }
    } else {
        upload(vb, GL_ARRAY_BUFFER, end);
        vertex_name = vb.gl_name;
    }
    GlLink& gl = *m_gl;
    if (pointed_at != 0 || gl.pointed != vertex_name || gl.pointed_stride != call.stride) {
        gl.bind_buffer(GL_ARRAY_BUFFER, vertex_name);
        const GLsizei stride = GLsizei(call.stride);
        const auto at = [pointed_at](std::uint64_t field) {
            return reinterpret_cast<const void*>(std::uintptr_t(pointed_at + field));
        };
        // A vertex is three floats, four bytes scaled to 0..1, then two pairs of floats: 32 bytes,
        // though the stride may be larger.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(0));
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(12));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(16));
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, at(24));
        // A pointer into the middle of a buffer must not be taken for its start by the next draw,
        // so it is recorded as unknown.
        gl.pointed = pointed_at != 0 ? GlLink::kUnknown : vertex_name;
        gl.pointed_stride = call.stride;
    }
    return v;
}

void GlDevice::draw_indexed(const DrawCall& call, GLenum mode, const VertexSource& v)
{
    BufferData& ib = *indices();
    const bool wide = ib.index_format == Format::index32;
    const std::uint32_t isz = wide ? 4 : 2;
    // Byte range of the indices: start 30 with 60 indices of 2 bytes is 60 up to 180.
    const std::uint32_t index_lo = call.start_index * isz;
    const std::uint32_t index_hi = (call.start_index + call.index_count) * isz;
    std::uint64_t index_at = index_lo;
    if ((ib.usage & usage::dynamic) != 0) {
        // Either call also leaves its buffer bound as the element array, which the draw below
        // reads from.
        index_at = stream_range(m_index_stream, ib, index_lo, index_hi, isz);
    } else {
        upload(ib, GL_ELEMENT_ARRAY_BUFFER, index_hi);
    }
    // Every index lies in [min_index, min_index + num_vertices) (checked), so index - min_index
    // never goes below the streamed copy's first vertex.
    const GLint bias = v.streamed ? GLint(v.base) - GLint(call.min_index) : GLint(call.base_vertex);
    // Streamed with min_index 20 and the copy at vertex 5, the bias is -15, so index 20 fetches
    // vertex 5. base_vertex is left out there because the copied range already takes it in. The
    // pointer is a byte offset into the bound index buffer.
    glDrawElementsBaseVertex(mode, GLsizei(call.index_count), wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(std::uintptr_t(index_at)), bias);
}

} // namespace tev::gfx::detail
