// The story's words in the built program folder: none is a placeholder, and each fits the box that
// shows it, laid out by the engine's own text sprite in the fonts the build made.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/rtticlone.h"
#include "engine/base/textutil.h"
#include "engine/res/reshandle.h"
#include "engine/skin/dictionary.h"
#include "engine/skin/skinreader.h"
#include "engine/skin/textpreprocessor.h"
#include "engine/sprites/textsprite.h"
#include "game/service/noticepath.h"
#include "tests/content/contentcheck.h"
#include "tools/storytexts.h"

namespace tev::test {
namespace {

// The text sprite a screen shows a text in: the skin node's sprite, or its child of that name.
SharedPtr<TextSprite> box_of(const std::string& path, const char* child)
{
    SharedPtr<Sprite> sprite(create_sprite<Sprite>(SkinPath(path)));
    if (!sprite)
        return {};
    Sprite* text = *child ? sprite->find(StrCache(child), false) : sprite.get();
    auto* found = dynamic_cast<TextSprite*>(text);
    return found ? SharedPtr<TextSprite>(rtti::clone<TextSprite>(found)) : SharedPtr<TextSprite>();
}

// How a text sits in a box: its lines, and the widest word (a word wider than the box gets a line
// of its own and reaches out of it).
struct Layout {
    int lines = 0;
    int widest_word = 0;
};

Layout lay_out(TextSprite& box, const std::string& text)
{
    box.set_text(text);
    box.build_quads();
    Layout out{box.line_count(), 0};
    const std::u16string& shown = box.display_text();
    std::size_t from = 0;
    while (from < shown.size()) {
        std::size_t end = shown.find_first_of(u" \n", from);
        if (end == std::u16string::npos)
            end = shown.size();
        out.widest_word = std::max(out.widest_word, box.font()->text_width(shown.substr(from, end - from)));
        from = end + 1;
    }
    return out;
}

class StoryText : public ContentCheck {
protected:
    // The words as the game takes them: the story's first, the authored ones over them.
    void SetUp() override
    {
        ContentCheck::SetUp();
        for (const char* words : {"skin/main/story__en.xml", "skin/main/dic__en.xml"}) {
            ResHandle<Dictionary> dictionary{FilePath(words)};
            ASSERT_NE(dictionary.get(), nullptr) << words;
            dictionary->make_current();
        }
    }
    std::vector<std::pair<std::string, std::string>> story_words()
    {
        ResHandle<Dictionary> story(FilePath("skin/main/story__en.xml"));
        std::vector<std::pair<std::string, std::string>> out;
        if (story.get())
            for (const auto& [key, text] : story->words())
                out.emplace_back(to_narrow(key), to_narrow(text));
        return out;
    }
    static std::vector<std::string> keys_under(const std::vector<std::pair<std::string, std::string>>& words,
                                               const std::string& prefix)
    {
        std::vector<std::string> out;
        for (const auto& [key, text] : words)
            if (key.rfind(prefix, 0) == 0)
                out.push_back("{#" + key + "}");
        return out;
    }
};

// No word of the story's dictionary only says its id, and every talk, task, thing and room the game
// data holds says something.
TEST_F(StoryText, NoStoryTextIsAPlaceholder)
{
    const auto words = story_words();
    ASSERT_GT(words.size(), 600u);
    for (const auto& [key, text] : words)
        EXPECT_FALSE(tools::is_placeholder(text, tools::placeholder_id(key))) << key << ": " << text;

    const auto shown = [](const std::string& text) {
        std::u16string out;
        preprocess_text(text, out);
        return to_narrow(out);
    };
    const GameData& data = *GameData::instance();
    for (const auto& [id, talk] : data.m_talks) {
        ASSERT_FALSE(talk.m_phrases.empty()) << id.str();
        for (const TalkPhrase& phrase : talk.m_phrases)
            EXPECT_FALSE(shown(phrase.m_text).empty()) << id.str();
    }
    for (const auto& [id, text] : data.m_tasks)
        EXPECT_FALSE(tools::is_placeholder(shown(text), id.str())) << id.str() << ": " << shown(text);
    for (const auto& [id, thing] : data.m_things)
        EXPECT_FALSE(tools::is_placeholder(shown(thing.m_desc), id.str())) << id.str();
    for (const auto& [id, room] : data.m_rooms)
        EXPECT_FALSE(tools::is_placeholder(shown(room.m_desc), "room_" + std::to_string(id))) << id;
}

// Each box the story's words appear in, with the texts it shows: a fixed box holds them in its
// lines and width; a box that fits itself to its text (talk balloon, tooltip) in its most lines
// within its widest size.
TEST_F(StoryText, EveryTextFitsItsBox)
{
    const GameData& data = *GameData::instance();
    const auto words = story_words();
    std::vector<std::string> tasks, things, rooms, missions, phrases, pictured, replies, captions;
    for (const auto& [id, text] : data.m_tasks)
        tasks.push_back("- " + text);
    for (const auto& [id, thing] : data.m_things) {
        things.push_back(thing.m_desc);
        if (thing.m_components > 0)
            captions.push_back(std::to_string(thing.m_components - 1) + " {#ui.collect_of} " +
                               std::to_string(thing.m_components));
    }
    captions.push_back("{#ui.collect}");
    for (const auto& [id, room] : data.m_rooms) {
        rooms.push_back(room.m_desc);
        if (room.m_mission)
            missions.push_back(room.m_mission->m_desc);
        for (const auto& [n, mission] : room.m_missions)
            missions.push_back(mission.m_desc);
    }
    std::vector<std::string> map_tips;
    for (const std::string& room : rooms)
        map_tips.push_back(room + "\n{#rooms.not_visited}");
    for (const auto& [id, talk] : data.m_talks) {
        for (const TalkPhrase& phrase : talk.m_phrases)
            (phrase.m_picture.name().empty() ? phrases : pictured).push_back(phrase.m_text);
        for (const TalkReply& reply : talk.m_replies)
            replies.push_back(reply.m_text);
    }
    const std::vector<std::string> hints = keys_under(words, "zones.");

    struct Box {
        const char* what;
        const char* path;
        const char* child;
        const std::vector<std::string>* texts;
        int fit_width; // 0: the box's own size; else the width it fits itself into
        float aspect;
        int lines; // the most lines; 0: as many as the box's height holds
    };
    const std::vector<std::string> kind{"{#menu.kind}"};
    // The tooltip's longest caption: its 240 less the frame's two 16-unit borders.
    const int tooltip_width = 240 - 2 * 16;
    const std::vector<std::string> kind_answers{"{#menu.relaxed}", "{#menu.normal}"};
    // The notices that name the players' file, with a long path in them as the game fits it into
    // the notice, and the longest cause.
    ResHandle<Dictionary> authored{FilePath("skin/main/dic__en.xml")};
    ASSERT_NE(authored.get(), nullptr);
    const auto notice = [&](const char* dialog, const char* key) {
        SharedPtr<TextSprite> legend = box_of(std::string("dialogs.") + dialog + ".legend.sprite", "");
        EXPECT_TRUE(legend && legend->font()) << dialog;
        if (!legend || !legend->font())
            return std::vector<std::string>{};
        // The legend's text fills its control, as the game fits the path to it.
        int width = 0;
        read_skin_value(SkinPath(std::string("dialogs.") + dialog + ".legend.sx"), width);
        const std::string path = "/home/" + std::string(48, 'w') + "/.local/share/velmora/brindlewood/game.cfg";
        const std::string fitted = fit_path(path, *legend->font(), width);
        EXPECT_EQ(fitted.rfind("\u2026/", 0), 0u) << fitted;
        EXPECT_TRUE(fitted.ends_with("/brindlewood/game.cfg")) << fitted;
        std::string text = to_narrow(authored->words().at(to_wide(key)));
        for (const auto& [macro, value] :
             {std::pair<std::string, std::string>{"{&file}", fitted}, {"{&cause}", "{#profiles.cause.denied}"}})
            if (const std::size_t at = text.find(macro); at != std::string::npos)
                text.replace(at, macro.size(), value);
        return std::vector<std::string>{text};
    };
    const std::vector<std::string> unreadable = notice("profile_unreadable", "profiles.unreadable");
    const std::vector<std::string> broken = notice("profile_broken", "profiles.broken");
    const Box boxes[] = {
        {"task line", "panels.quest.notepad.task", "", &tasks, 0, 0, 0},
        {"knapsack caption", "panels.quest.knapsack.thing_caption", "", &captions, 0, 0, 0},
        {"location title", "panels.main.caption.sprite", "", &rooms, 0, 0, 0},
        {"mission name", "panels.main.caption.sprite", "", &missions, 0, 0, 0},
        {"thing tooltip", "controls.tooltip.sprite", "caption", &things, tooltip_width, 12.0f, 2},
        {"zone tooltip", "controls.tooltip.sprite", "caption", &hints, tooltip_width, 12.0f, 1},
        {"map tooltip", "controls.tooltip.sprite", "caption", &map_tips, tooltip_width, 12.0f, 2},
        // The balloon beside a face: the screen less the face's indent and the frame's borders.
        {"talk phrase", "dialogs.talk.balloon.sprite", "text", &phrases, 1024 - 120 - 2 * 16, 9.0f, 5},
        // Beside a talk picture (128 wide, 8 apart) the text keeps the rest, in a taller shape.
        {"talk phrase with a picture", "dialogs.talk.balloon.sprite", "text", &pictured, 1024 - 120 - 2 * 16 - 136, 7.0f, 5},
        {"reply button", "dialogs.talk.balloon.button.sprite", "caption", &replies, 0, 0, 0},
        {"mode question", "dialogs.kind.legend.sprite", "", &kind, 0, 0, 0},
        {"mode answer", "dialogs.kind.relaxed.sprite", "label", &kind_answers, 0, 0, 0},
        {"unreadable players notice", "dialogs.profile_unreadable.legend.sprite", "", &unreadable, 0, 0, 0},
        {"broken players notice", "dialogs.profile_broken.legend.sprite", "", &broken, 0, 0, 0},
    };
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.what);
        SharedPtr<TextSprite> box = box_of(b.path, b.child);
        ASSERT_TRUE(box && box->font()) << b.path;
        // A control's caption without a size of its own takes the control's.
        if (box->size().x <= 0 && !b.fit_width) {
            const std::string control = std::string(b.path).substr(0, std::string(b.path).rfind(".sprite"));
            int sx = 0, sy = 0;
            read_skin_value(SkinPath(control + ".sx"), sx);
            read_skin_value(SkinPath(control + ".sy"), sy);
            box->set_size(Vector2<float>(float(sx), float(sy)));
            ASSERT_GT(sx, 0) << b.path;
        }
        ASSERT_FALSE(b.texts->empty());
        const int line_height = box->font()->line_height();
        // The measure is live: a text far wider than a fixed box takes more lines than it holds.
        if (!b.fit_width) {
            const int held = std::max(1, round_int(box->size().y) / line_height);
            std::string wide;
            for (int i = 0; i < 40; ++i)
                wide += "mmmm ";
            EXPECT_GT(lay_out(*box, wide).lines, held);
        }
        for (const std::string& text : *b.texts) {
            int width = round_int(box->size().x);
            int lines = b.lines ? b.lines : std::max(1, round_int(box->size().y) / line_height);
            if (b.fit_width) {
                box->set_text(text);
                box->fit_size(b.fit_width, b.aspect);
                width = b.fit_width;
            }
            const Layout at = lay_out(*box, text);
            EXPECT_LE(at.lines, lines) << text << " -> " << to_narrow(box->display_text());
            EXPECT_LE(at.widest_word, width) << text << " -> " << to_narrow(box->display_text());
        }
    }
}

} // namespace
} // namespace tev::test
