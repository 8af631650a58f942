#pragma once

// The widget and dialog tests' fixture: the UI fixture with the program's sprite prototypes and the
// toolkit's own content nodes (so every widget test also reads the content it derives from), and the input
// helpers that drive the UI as the window would: mouse moves, presses, releases and keys, each
// handled before the helper returns, deferred calls included.

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "engine/res/res.h"
#include "engine/res/filesource.h"
#include "engine/sprites/art.h"
#include "engine/sprites/sprite.h"
#include "tests/engine/render/probeartist.h"
#include "tests/support/uitest.h"
#include "tests/support/blanktexture.h"

namespace tev {

// Rectangles print as numbers in failures.
template <class T>
void PrintTo(const Rect<T>& r, std::ostream* os)
{
    *os << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}

} // namespace tev

namespace tev::test {

// Notes every clip rectangle it is given.
class ScissorArtist : public ProbeArtist {
public:
    std::vector<Rect<float>> bound;

protected:
    void bind_scissor(const Rect<float>& r) override
    {
        bound.push_back(r);
        ProbeArtist::bind_scissor(r);
    }
};

// Notes where it is drawn and under which clip rectangle.
class ClipMarkSprite : public Sprite {
public:
    void draw_self(Artist& artist) override
    {
        at.push_back(artist.transform().transform_point({0, 0}));
        clip.push_back(artist.scissor());
    }
    std::vector<Vector2<float>> at;
    std::vector<Rect<float>> clip;
};

class WidgetTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The UI fixture has the control base node already.
        for (const char* file : {"data/skin/art/sprites.sdt", "data/skin/ui/controls.sdt"})
            attach(content(file));
    }

    // A file of the program folder the build filled; a missing one fails the test.
    static std::string content(const std::string& file)
    {
        std::ifstream in(std::string(TEV_PROGRAM_DIR) + "/" + file, std::ios::binary);
        EXPECT_TRUE(in) << file;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // A texture of the name that draws nothing, for the draw tests that run without the draw
    // service.
    static void stand_in_texture(const char* name, int w, int h)
    {
        SharedPtr<ResRecord> record(new ResRecord);
        record->resource = SharedPtr<Resource>(new BlankTexture(w, h));
        Res::instance()->insert_record(ResKey(rtti::TypeName<Texture>::get(), ResID(FilePath(name), 0)), record);
    }
    // The textures of the toolkit's content nodes.
    static void stand_in_content_textures()
    {
        stand_in_texture("data/images/panel_glass.png", 64, 64);
        stand_in_texture("data/images/panel_solid.png", 64, 64);
    }

    // The draw service on the recording device, the art service and the program folder's files,
    // for controls that load the generated fonts and images. Before making the controls: the UI is
    // made again.
    void use_program_art()
    {
        draw_on_recording();
        Art::start_service();
        Res::instance()->add_source(1, SharedPtr<ResSource>(new FileResSource(FilePath(std::string(TEV_PROGRAM_DIR) + "/"))));
    }

    // Runs the calls posted meanwhile (deferred signal connections), not the UI's standing tasks.
    void pump()
    {
        while (Mainframe::instance()->task_count() > 2)
            Mainframe::instance()->step();
    }

    void move(Vector2<int> p)
    {
        ui->on_mouse_move(p);
        pump();
    }
    void press(Vector2<int> p, Key key = key_mouse_left)
    {
        move(p);
        ui->on_key(key, ks_press);
        pump();
    }
    void release(Key key = key_mouse_left)
    {
        ui->on_key(key, ks_release);
        pump();
    }
    void click(Vector2<int> p, Key key = key_mouse_left)
    {
        press(p, key);
        release(key);
        // No double click with the next one.
        clock_->advance(1000);
    }
    void key(Key k)
    {
        ui->on_key(k, ks_press);
        ui->on_key(k, ks_release);
        pump();
    }
    void type(char32_t c)
    {
        ui->on_char(c);
        pump();
    }
};

} // namespace tev::test
