// Text sprites: wrapping into lines, alignment at whole pixels, macros through the sprite's data,
// fit_size, the property, records, skin reading, and drawing on the recording device.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/rtticlone.h"
#include "engine/render/font.h"
#include "engine/sprites/textsprite.h"
#include "tests/engine/render/rendertest.h"
#include "tests/engine/sprites/spritetest.h"
#include "tests/support/blanktexture.h"

namespace tev::test {
namespace {

// 'w' is 60 pixels wide, the space 5, 'i' 10; every glyph is 20 high, so lines are 20 apart.
// Each glyph sits in its own column of a 128 x 32 texture.
constexpr const char* k_font = "HGEFONT Bitmap=glyphs.png\n"
                               "Char=\" \",0,0,5,20,0,0\n"
                               "Char=w,5,0,60,20,0,0\n"
                               "Char=i,65,0,10,20,0,0\n";

constexpr const char* k_text_sprite_keys =
    "state_mask 0\n state_value 0\n position \"(0,0)\"\n pivot \"(0,0)\"\n size \"(32,32)\"\n rotation 0\n"
    " scale \"(1,1)\"\n depth 0\n color \"(1,1,1,1)\"\n shape rectangle\n blend_type 0\n tex_adress 0\n"
    " inherit 96\n";

class TextSpriteTest : public RecTest {
protected:
    void SetUp() override
    {
        RecTest::SetUp();
        Res::instance()->add_loader(rtti::TypeName<Font>::get(), SharedPtr<ResLoader>(new FontLoader));
        std::ofstream(dir.path() / "t.fnt", std::ios::binary) << k_font;
        // Fonts need their texture; the layout tests need no device, so a stand-in does.
        SharedPtr<ResRecord> record(new ResRecord);
        record->resource = SharedPtr<Resource>(new Stand(128, 32));
        Res::instance()->insert_record(ResKey(rtti::TypeName<Texture>::get(), ResID(FilePath("glyphs.png"), 0)),
                                       record);
    }

    using Stand = BlankTexture;

    static SharedPtr<TextSprite> text(const std::string& t, Vector2<float> size)
    {
        SharedPtr<TextSprite> s(new TextSprite);
        s->set_font("t.fnt");
        s->set_size(size);
        s->set_text(t);
        return s;
    }

    // The top-left corner of each glyph quad, in drawing order.
    static std::vector<Vector2<float>> corners(TextSprite& s)
    {
        s.ensure_prepared();
        std::vector<Vector2<float>> out;
        for (u32 i = 0; i < s.quad_count(); ++i)
            out.push_back(s.quads()[i].v[0].position());
        return out;
    }

    using P = std::vector<Vector2<float>>;
};

TEST_F(TextSpriteTest, WordsWrapIntoLines)
{
    struct Case {
        const char* text;
        float width;
        int lines;
        P quads;
    };
    const Case cases[] = {
        // 60, then 65 with its space: 125 > 100, so the second word starts line 2, measured as 60.
        {"w w", 100, 2, {{0, 0}, {0, 20}}},
        // A line exactly as wide as the sprite still fits.
        {"w w", 125, 1, {{0, 0}, {60, 0}, {65, 0}}},
        {"w w", 124.9f, 2, {{0, 0}, {0, 20}}},
        {"w w w", 130, 2, {{0, 0}, {60, 0}, {65, 0}, {0, 20}}},
        // Two breaks make an empty middle line; a leading break makes no empty first line.
        {"w\n\nw", 500, 3, {{0, 0}, {0, 40}}},
        {"\nw", 500, 1, {{0, 0}}},
        {"w\n", 500, 2, {{0, 0}}},
        // Spaces before the first word are not drawn; spaces inside a line are.
        {"   w", 500, 1, {{0, 0}}},
        {"w  i", 500, 1, {{0, 0}, {60, 0}, {65, 0}, {70, 0}}},
        // A word wider than the sprite gets its own line and is not split.
        {"i ww i", 50, 3, {{0, 0}, {0, 20}, {60, 20}, {0, 40}}},
        {"", 100, 0, {}},
        {"   ", 100, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << '"' << c.text << "\" in " << c.width);
        auto s = text(c.text, {c.width, 100});
        EXPECT_EQ(corners(*s), c.quads);
        EXPECT_EQ(s->line_count(), c.lines);
    }
}

TEST_F(TextSpriteTest, AlignmentTruncatesToWholePixels)
{
    struct Case {
        ArtAlign h;
        ArtAlign v;
        Vector2<float> size;
        Vector2<float> pivot;
        const char* text;
        P quads;
    };
    const Case cases[] = {
        // Three lines of 20 in 100: centred, the first starts 20 down.
        {aa_begin, aa_center, {60, 100}, {0, 0}, "w w w", {{0, 20}, {0, 40}, {0, 60}}},
        {aa_begin, aa_end, {60, 100}, {0, 0}, "w w w", {{0, 40}, {0, 60}, {0, 80}}},
        // Odd leftovers round toward zero: (13 - 20) / 2 = -3, (99 - 60) / 2 = 19.
        {aa_center, aa_center, {99, 13}, {0, 0}, "w", {{19, -3}}},
        {aa_end, aa_end, {99, 13}, {0, 0}, "w", {{39, -7}}},
        // The second line is measured again without its space before it is placed.
        {aa_end, aa_begin, {100, 40}, {0, 0}, "w w", {{40, 0}, {40, 20}}},
        {aa_center, aa_begin, {70, 40}, {0, 0}, "i w", {{30, 0}, {5, 20}}},
        {aa_center, aa_begin, {100, 40}, {0, 0}, "i w", {{12, 0}, {22, 0}, {27, 0}}},
        // The pivot is truncated before the halving: -10 + (100 - 60) / 2.
        {aa_center, aa_begin, {100.9f, 40}, {10.7f, -0.5f}, "w", {{10, 0}}},
        // Values outside the table place like "begin".
        {ArtAlign(7), ArtAlign(-1), {100, 100}, {0, 0}, "w", {{0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text << " h" << c.h << " v" << c.v);
        auto s = text(c.text, c.size);
        s->set_halign(c.h);
        s->set_valign(c.v);
        s->set_pivot(c.pivot);
        EXPECT_EQ(corners(*s), c.quads);
    }
}

TEST_F(TextSpriteTest, QuadsFollowTheSpriteTransformAndColour)
{
    auto s = text("i", {100, 100});
    s->set_position(Vector2<float>(30, 40));
    s->set_color(Color(1, 0.5f, 0.25f, 0.75f));
    EXPECT_EQ(corners(*s), (P{{30, 40}}));
    const Vertex* v = s->quads()[0].v;
    EXPECT_EQ(v[2].position(), Vector2<float>(40, 60));
    EXPECT_EQ(v[0].color(), Color(1, 0.5f, 0.25f, 0.75f));
    EXPECT_FLOAT_EQ(v[2].u0, 75.0f / 128.0f);
    EXPECT_FLOAT_EQ(v[2].v0, 20.0f / 32.0f);

    s->set_brilliance(0.5f);
    s->ensure_prepared();
    // The waves follow each glyph corner's place in the sprite, not on the screen.
    EXPECT_EQ(s->quads()[0].v[2].color(), brilliance_color({10, 20}, Color(1, 0.5f, 0.25f, 0.75f), 0.5f));
}

TEST_F(TextSpriteTest, MacrosAskTheSpriteAndItsParents)
{
    SharedPtr<Sprite> parent(new Sprite);
    auto s = text("{&who}{/ a comment} w{&none}", {500, 100});
    parent->add_child(s);
    std::string who = "i";
    parent->set_data_provider([&who](const std::string& request, std::string& answer) {
        if (request != "who")
            return false;
        answer = who;
        return true;
    });
    EXPECT_EQ(s->display_text(), u"i w");
    EXPECT_EQ(corners(*s), (P{{0, 0}, {10, 0}, {15, 0}}));

    // The expansion is kept until the sprite is refreshed.
    who = "ww";
    EXPECT_EQ(s->display_text(), u"i w");
    parent->refresh();
    EXPECT_EQ(s->display_text(), u"ww w");
    EXPECT_EQ(corners(*s).size(), 4u);

    // Without IF_DATA the parent is not asked.
    s->set_inherit_bits(IF_DATA, 0);
    s->refresh();
    EXPECT_EQ(s->display_text(), u" w");
}

TEST_F(TextSpriteTest, SetTextInvalidatesOnlyOnChange)
{
    auto s = text("w", {100, 100});
    s->ensure_prepared();
    s->set_text("w");
    EXPECT_TRUE(s->is_prepared());
    s->set_text("i");
    EXPECT_FALSE(s->is_prepared());
    EXPECT_EQ(s->display_text(), u"i");
}

TEST_F(TextSpriteTest, NoFontNoQuads)
{
    auto s = text("w w", {100, 100});
    s->set_font(FilePath());
    EXPECT_EQ(s->font(), nullptr);
    EXPECT_TRUE(corners(*s).empty());
    EXPECT_EQ(s->line_count(), 0);

    // A font that cannot be loaded fails the first operation that needs it.
    s->set_font("absent.fnt");
    EXPECT_NE(thrown_text([&] { s->ensure_prepared(); }).find("unable to load."), std::string::npos);
}

TEST_F(TextSpriteTest, FitSize)
{
    struct Case {
        const char* text;
        int maximum;
        float aspect;
        Vector2<float> size;
    };
    const Case cases[] = {
        // total 255, line 20: sqrt(20 * 255) = 71.4 -> 71 wide, one word per line.
        {"w w w w", 200, 1.0f, {71, 80}},
        // sqrt(51000) = 225.8 -> 226, held to 200: three words fit on the first line.
        {"w w w w", 200, 10.0f, {200, 40}},
        // Never narrower than the widest word.
        {"w w w w", 50, 1.0f, {60, 80}},
        {"i i", 1000, 0.01f, {10, 40}}, // sqrt(20 * 25 * 0.01) = 2.2 -> 2, raised to min(widest 10, total 25)
        {"", 100, 1.0f, {0, 0}},
        {"{/nothing}", 100, 1.0f, {0, 0}},
        {"w", 0, 1.0f, {0, 0}},
        {"w", -5, 1.0f, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text << " max " << c.maximum << " aspect " << c.aspect);
        auto s = text(c.text, {7, 7});
        s->fit_size(c.maximum, c.aspect);
        EXPECT_EQ(s->size(), c.size);
    }
    auto none = text("w", {7, 7});
    none->set_font(FilePath());
    none->fit_size(100, 1.0f);
    EXPECT_EQ(none->size(), Vector2<float>(0, 0));
}

TEST_F(TextSpriteTest, TextProperty)
{
    TextSprite s;
    StrCache type;
    s.property(PropertyOwner::PO_TYPE, TextSprite::SP_TEXT, &type);
    EXPECT_EQ(type, rtti::TypeName<std::string>::get());
    std::string name;
    s.property(PropertyOwner::PO_NAME, TextSprite::SP_TEXT, &name);
    EXPECT_EQ(name, "Text");
    int count = 0;
    s.property(PropertyOwner::PO_COUNT, TextSprite::SP_TEXT, &count);
    EXPECT_EQ(count, 1);
    bool exists = false;
    s.property(PropertyOwner::PO_EXISTS, TextSprite::SP_TEXT, &exists);
    EXPECT_TRUE(exists);

    std::string value = "hello";
    s.property(PropertyOwner::PO_SET, TextSprite::SP_TEXT, &value);
    EXPECT_EQ(s.text(), "hello");
    std::string got;
    s.property(PropertyOwner::PO_GET, TextSprite::SP_TEXT, &got);
    EXPECT_EQ(got, "hello");

    std::vector<int> ids;
    const PropertyOwner::Lister lister = [&ids](int id) { ids.push_back(id); };
    s.property(PropertyOwner::PO_LIST, -1, const_cast<PropertyOwner::Lister*>(&lister));
    ASSERT_GE(ids.size(), 2u);
    EXPECT_EQ(ids[0], TextSprite::SP_TEXT);
    EXPECT_EQ(ids[1], SP_POSITION);

    // Other ids reach the Sprite.
    float pos[2] = {3, 4};
    s.property(PropertyOwner::PO_SET, SP_POSITION, pos);
    EXPECT_EQ(s.position(), Vector2<float>(3, 4));
}

TEST_F(TextSpriteTest, RecordRoundTripAndClone)
{
    TextSprite s;
    s.set_font("Fonts/Big.fnt");
    s.set_text("{#caption} and more");
    s.set_halign(aa_end);
    s.set_valign(aa_center);
    s.set_brilliance(0.25f);
    s.set_position(Vector2<float>(5, 6));
    const std::vector<u8> bytes = write_bytes([&](BStream& out) { s.write(out); });

    TextSprite back;
    read_bytes(bytes, [&](BStream& in) { back.read(in); });
    EXPECT_EQ(back.font_handle().name().str(), "fonts/big.fnt");
    EXPECT_EQ(back.text(), "{#caption} and more");
    EXPECT_EQ(back.halign(), aa_end);
    EXPECT_EQ(back.valign(), aa_center);
    EXPECT_EQ(back.brilliance(), 0.25f);
    EXPECT_EQ(back.position(), Vector2<float>(5, 6));

    // The record ends with the text sprite's own fields: text, valign, halign, brilliance.
    Bytes tail;
    tail.u32v(19);
    tail.data.insert(tail.data.end(), s.text().begin(), s.text().end());
    tail.i32v(1).i32v(2);
    ASSERT_GE(bytes.size(), tail.data.size() + 4);
    EXPECT_EQ(std::vector<u8>(bytes.end() - 4 - tail.data.size(), bytes.end() - 4), tail.data);

    std::vector<u8> newer = bytes;
    newer[0] = 1;
    EXPECT_NE(read_error(newer, [](BStream& in) { TextSprite().read(in); }).find("unsupported version."),
              std::string::npos);
    for (std::size_t cut : {bytes.size() - 1, bytes.size() - 4, bytes.size() - 20}) {
        std::vector<u8> shorter(bytes.begin(), bytes.begin() + cut);
        EXPECT_NE(read_error(shorter, [](BStream& in) { TextSprite().read(in); }).find("unexpected end of buffer."),
                  std::string::npos)
            << cut;
    }

    std::unique_ptr<TextSprite> copy(rtti::clone(&s));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->text(), s.text());
    EXPECT_EQ(copy->font_handle().name(), s.font_handle().name());
    EXPECT_EQ(copy->halign(), aa_end);
    EXPECT_EQ(copy->brilliance(), 0.25f);
}

TEST_F(TextSpriteTest, ReadsItsSkinKeys)
{
    attach(std::string("base {") + k_text_sprite_keys + " font t.fnt\n text \"\"\n valign top\n halign left\n brilliance 0 }\n"
           "caption : base { size \"(100,40)\"\n text \"w {&x}, w\"\n valign center\n halign right\n brilliance 0.5 }\n"
           "missing { " + k_text_sprite_keys + " font t.fnt\n valign top\n halign left\n brilliance 0 }\n"
           );
    TextSprite s;
    s.load(SkinPath("caption"));
    EXPECT_EQ(s.font_handle().name().str(), "t.fnt");
    EXPECT_EQ(s.text(), "w {&x}, w");
    EXPECT_EQ(s.valign(), aa_center);
    EXPECT_EQ(s.halign(), aa_end);
    EXPECT_EQ(s.brilliance(), 0.5f);

    TextSprite t;
    EXPECT_NE(thrown_text([&] { t.load(SkinPath("missing")); }).find("node not found ["), std::string::npos);
}

TEST_F(TextSpriteTest, MadeFromSkinValues)
{
    attach(std::string("base {") + k_text_sprite_keys + " font t.fnt\n text w\n valign top\n halign left\n brilliance 0 }\n"
           "panel {\n caption [class tev::TextSprite] : base {}\n plain [class tev::Sprite] : base {}\n}\n");
    std::unique_ptr<TextSprite> a(create_sprite<TextSprite>(SkinPath("panel.caption")));
    std::unique_ptr<TextSprite> b(create_sprite<TextSprite>(SkinPath("panel.caption")));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->text(), "w");
    EXPECT_EQ(create_sprite<TextSprite>(SkinPath("panel.plain")), nullptr);
}

TEST_F(TextSpriteTest, DrawsItsGlyphsWithTheFontTexture)
{
    SharedPtr<TestWindow> window = make_window("win");
    DXArtist& artist = start_draw(window);
    DXTexture* page = new DXTexture;
    ASSERT_TRUE(page->create_empty(Vector2<int>(128, 32), gfx::Format::a8r8g8b8));
    SharedPtr<ResRecord> record(new ResRecord);
    record->resource = SharedPtr<Resource>(page);
    Res::instance()->insert_record(ResKey(rtti::TypeName<Texture>::get(), ResID(FilePath("page.png"), 0)), record);
    std::ofstream(dir.path() / "p.fnt", std::ios::binary) << "HGEFONT Bitmap=page.png Char=w,5,0,60,20,0,0";

    auto s = text("w w", {100, 48});
    s->set_font("p.fnt");
    s->set_position(Vector2<float>(2, 3));
    s->set_render_state(1); // additive
    device().clear_draws();
    ASSERT_TRUE(artist.begin_scene());
    s->draw(artist);
    artist.end_scene();

    std::vector<std::pair<float, float>> tops;
    for (const gfx::DrawRecord& d : device().draws()) {
        ASSERT_TRUE(d.textures[0].has_value());
        EXPECT_EQ(d.textures[0]->width, 128u);
        EXPECT_FALSE(d.textures[1].has_value());
        for (std::size_t i = 0; i + 3 < d.vertices.size(); i += 4)
            tops.emplace_back(d.vertices[i].x, d.vertices[i].y);
    }
    ASSERT_EQ(tops.size(), 2u);
    // The device keeps the artist's half-pixel shift; only the spacing is compared.
    EXPECT_EQ(tops[1].first - tops[0].first, 0.0f);
    EXPECT_EQ(tops[1].second - tops[0].second, 20.0f);

    // Without a font nothing but the render state is set.
    s->set_font(FilePath());
    device().clear_draws();
    ASSERT_TRUE(artist.begin_scene());
    s->draw(artist);
    artist.end_scene();
    EXPECT_TRUE(device().draws().empty());
}

} // namespace
} // namespace tev::test
