// The profile dialogs on the program folder's dialogs, played by the title fixture's driver: the
// name rule, the new-profile dialog's refusals and what it makes, and the selection dialog's
// lines, buttons, deletions and the new profile made from it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/sprites/sprite.h"
#include "engine/sprites/textsprite.h"
#include "game/screens/newprofiledlg.h"
#include "game/screens/selectprofiledlg.h"
#include "tests/game/screens/titletest.h"

namespace tev::test {
namespace {

using Strings = std::vector<std::string>;

TEST(NameRule, NamesAreLettersDigitsAndSpacesWithSomethingBesidesSpaces)
{
    struct Case {
        const char* name;
        bool valid;
    };
    const Case cases[] = {
        {"Player", true},
        {"Player 2", true},
        {" Ann ", true},
        {"007", true},
        {"Zo\xC3\xAB", true}, // ë, two bytes
        {"\xE6\x9D\x8E\xE6\x98\x8E", true}, // 李明, three bytes each
        {"\xC3\x80", true}, // À, U+00C0, the first letter past ASCII
        {"\xC2\xBF", false}, // ¿, U+00BF, below it
        {"", false},
        {"   ", false},
        {"a_b", false},
        {"a-b", false},
        {"Ann!", false},
        {"a\tb", false},
        {"Zo\xC3", false}, // a sequence cut short
        {"\xC0\xAF", false}, // an overlong form
        {"\xE6\x9D", false}, // three bytes cut to two
        {"\xED\xA0\x80", false}, // a surrogate
        {"\xEF\xBF\xBD", true}, // U+FFFD written out is a character like another
    };
    for (const Case& c : cases)
        EXPECT_EQ(name_valid(c.name), c.valid) << '"' << c.name << '"';
}

class ProfileDialogs : public TitleTest {
protected:
    // Runs a dialog modally on the root with the driver playing; its result.
    template <class D>
    StrCache run(D& d)
    {
        StrCache result;
        drive([&] { result = d.run_modal(&root()); });
        return result;
    }

    // The profile text of a list line or a message ("profile").
    static std::string profile_shown(Sprite& s)
    {
        auto* text = dynamic_cast<TextSprite*>(s.find(StrCache("name"), false));
        return text ? shown_text(*text) : std::string("(no text)");
    }
};

TEST_F(ProfileDialogs, TheFirstProfileIsOfferedAsPlayerAndCannotBeRefused)
{
    make_profiles({}, "");
    NewProfileDlg d(true, CIIndependent(SkinPath("dialogs.new_profile")));
    bool ok_shown = false, cancel_shown = true;
    std::string typed;
    answer("dialogs.new_profile", [&](Dialog&) {
        ok_shown = d.ok().is_shown();
        cancel_shown = d.cancel().is_shown();
        typed = d.name().text();
        press_on(d.ok());
    });
    EXPECT_EQ(run(d), Dialog::result_ok());
    EXPECT_TRUE(ok_shown);
    EXPECT_FALSE(cancel_shown);
    EXPECT_EQ(typed, "Player");
    EXPECT_EQ(profiles().m_current_name, "Player");
}

TEST_F(ProfileDialogs, ANewProfileOnlyComesFromAFreeAllowedName)
{
    struct Case {
        const char* name;
        bool ok_shown;
        const char* outcome; // "stays": Enter does nothing; "present": the name is taken; "made"
    };
    const Case cases[] = {
        {"Player", true, "present"},  {"player", true, "present"},    {"Player 2", true, "made"},
        {"Zo\xC3\xAB", true, "made"}, {"\xE6\x9D\x8E", true, "made"}, {"", false, "stays"},
        {"   ", false, "stays"},      {"a_b", false, "stays"},        {"a-b", false, "stays"},
        {"Zo\xC3", false, "stays"},
    };
    make_profiles({"Player", "Bea"}, "Bea", true);
    Profile& bea = *profiles().m_current;
    bea.m_started = true;
    bea.m_gold[0] = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        // Bea wants full screen; the window is not.
        bea.window.fullscreen = true;
        window->set_fullscreen_state(false);
        NewProfileDlg d(false, CIIndependent(SkinPath("dialogs.new_profile")));
        bool ok_shown = !c.ok_shown, cancel_shown = false;
        std::string message;
        answer("dialogs.new_profile", [&](Dialog&) {
            cancel_shown = d.cancel().is_shown();
            d.name().set_text(c.name);
            later(100, [&] {
                ok_shown = d.ok().is_shown();
                key_of(key_enter);
                // Still open after Enter, or again after the message: the player gives up.
                later(1500, [&] {
                    if (d.result() == Dialog::result_none())
                        press_on(d.cancel());
                });
            });
        });
        answer("dialogs.profile_present", [&](Dialog& m) {
            message = profile_shown(*dynamic_cast<MessageDialog&>(m).legend().sprite());
            press_on(button_of(m, "ok"));
        });
        const StrCache result = run(d);
        EXPECT_TRUE(cancel_shown);
        EXPECT_EQ(ok_shown, c.ok_shown);
        const std::string outcome = c.outcome;
        if (outcome == "made") {
            EXPECT_EQ(result, Dialog::result_ok());
            EXPECT_EQ(seen, Strings{"dialogs.new_profile"});
            ASSERT_NE(profiles().m_current, nullptr);
            EXPECT_EQ(profiles().m_current_name, c.name);
            // Made from the current profile, then cleared: settings stay, progress goes.
            EXPECT_FALSE(profiles().m_current->game_started());
            EXPECT_EQ(profiles().m_current->m_gold[0], 0);
            // The window stays as it is, whatever the profile it was made from.
            EXPECT_FALSE(profiles().m_current->window.fullscreen);
            ProfileManager reread;
            reread.load(cfg);
            EXPECT_NE(reread.find(c.name), nullptr) << "saved";
            profiles().remove(c.name);
            profiles().select("Bea");
        } else {
            EXPECT_EQ(result, Dialog::result_cancel());
            const Strings expected = outcome == "present"
                ? Strings{"dialogs.new_profile", "dialogs.profile_present", "dialogs.new_profile"}
                : Strings{"dialogs.new_profile"};
            EXPECT_EQ(seen, expected);
            EXPECT_EQ(message, outcome == "present" ? c.name : "");
            EXPECT_EQ(profiles().m_current_name, "Bea");
            EXPECT_EQ(profiles().m_profiles.size(), 2u);
        }
    }
}

TEST_F(ProfileDialogs, TheSelectionShowsTheCurrentLineYellowAndSelected)
{
    make_profiles({"Ann", "Bea", "Cid"}, "Bea");
    SelectProfileDlg d(CIIndependent(SkinPath("dialogs.select_profile")));
    Strings lines;
    int selected = -1;
    Color bea, ann;
    bool ok = false, del = false, fresh = false;
    answer("dialogs.select_profile", [&](Dialog&) {
        for (int i = 0; i < d.list().count(); ++i)
            lines.push_back(profile_shown(*d.list().item(i)));
        selected = d.list().selected();
        ann = d.list().item(0)->color();
        bea = d.list().item(1)->color();
        ok = d.ok().is_shown();
        del = d.delete_button().is_shown();
        fresh = d.new_button().is_shown();
        // Another line, then ok: it becomes current.
        d.list().choose(2);
        later(100, [&] { press_on(d.ok()); });
    });
    EXPECT_EQ(run(d), Dialog::result_ok());
    EXPECT_EQ(lines, (Strings{"Ann", "Bea", "Cid"}));
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(bea, Color(1, 1, 0, 1));
    EXPECT_EQ(ann, Color(1, 1, 1, 1));
    EXPECT_TRUE(ok && del && fresh);
    EXPECT_EQ(profiles().m_current_name, "Cid");
}

TEST_F(ProfileDialogs, DeletingSelectsTheFirstLineLeftAndEightLinesHideNew)
{
    Strings names;
    for (int i = 1; i <= 8; ++i)
        names.push_back("P" + std::to_string(i));
    make_profiles(names, "P3");
    SelectProfileDlg d(CIIndependent(SkinPath("dialogs.select_profile")));
    struct Seen {
        int count, selected;
        bool ok, del, fresh;
        std::string current;
    };
    std::vector<Seen> states;
    auto note = [&] {
        states.push_back({d.list().count(), d.list().selected(), d.ok().is_shown(), d.delete_button().is_shown(),
                          d.new_button().is_shown(), profiles().m_current_name});
    };
    // Deletes the selected line, confirming; then the next, until none is left; the first
    // deletion is refused once.
    answer("dialogs.select_profile", [&](Dialog&) {
        note();
        press_on(d.delete_button());
    });
    answer("dialogs.profile_delete", [&](Dialog& m) {
        EXPECT_EQ(profile_shown(*dynamic_cast<MessageDialog&>(m).legend().sprite()), "P3");
        press_on(button_of(m, "cancel"));
    });
    answer("dialogs.select_profile", [&](Dialog&) {
        note();
        press_on(d.delete_button());
    });
    for (int i = 0; i < 8; ++i) {
        answer("dialogs.profile_delete", click("ok"));
        answer("dialogs.select_profile", [&, i](Dialog&) {
            note();
            if (i < 7)
                press_on(d.delete_button());
            else
                d.end(StrCache("cancel"));
        });
    }
    run(d);
    ASSERT_EQ(states.size(), 10u);
    // Opened on eight: new hidden; the refused deletion changes nothing.
    EXPECT_EQ(states[0].count, 8);
    EXPECT_EQ(states[0].selected, 2);
    EXPECT_FALSE(states[0].fresh);
    EXPECT_TRUE(states[0].ok && states[0].del);
    EXPECT_EQ(states[1].count, 8);
    // The current profile went first: none is current, the first line is selected, new is back.
    EXPECT_EQ(states[2].count, 7);
    EXPECT_EQ(states[2].selected, 0);
    EXPECT_TRUE(states[2].fresh && states[2].ok && states[2].del);
    EXPECT_EQ(states[2].current, "");
    EXPECT_EQ(states[8].count, 1);
    EXPECT_EQ(states[8].selected, 0);
    // The last one gone: only new.
    EXPECT_EQ(states[9].count, 0);
    EXPECT_EQ(states[9].selected, -1);
    EXPECT_FALSE(states[9].ok || states[9].del);
    EXPECT_TRUE(states[9].fresh);
    EXPECT_TRUE(profiles().m_profiles.empty());
}

TEST_F(ProfileDialogs, AProfileMadeFromTheSelectionEndsItTooAndIsCurrentClearedAndSaved)
{
    make_profiles({"Ann"}, "Ann", true);
    profiles().m_current->m_started = true;
    SelectProfileDlg d(CIIndependent(SkinPath("dialogs.select_profile")));
    bool select_hidden = false;
    answer("dialogs.select_profile", [&](Dialog&) { press_on(d.new_button()); });
    answer("dialogs.new_profile", [&](Dialog& n) {
        select_hidden = !d.is_shown();
        dynamic_cast<NewProfileDlg&>(n).name().set_text("Bea");
        later(100, [&] { key_of(key_enter); });
    });
    EXPECT_EQ(run(d), Dialog::result_cancel());
    EXPECT_EQ(seen, (Strings{"dialogs.select_profile", "dialogs.new_profile"}));
    EXPECT_TRUE(select_hidden);
    EXPECT_TRUE(d.is_shown());
    EXPECT_EQ(profiles().m_current_name, "Bea");
    EXPECT_FALSE(profiles().m_current->game_started());
    ProfileManager reread;
    EXPECT_EQ(reread.load(cfg), 0);
    EXPECT_EQ(reread.m_current_name, "Bea");
    EXPECT_EQ(reread.m_profiles.size(), 2u);
}

} // namespace
} // namespace tev::test
