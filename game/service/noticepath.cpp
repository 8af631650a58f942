#include "game/service/noticepath.h"

#include "engine/base/textutil.h"
#include "engine/render/font.h"
#include "engine/sprites/textsprite.h"
#include "engine/ui/messagedialog.h"

namespace tev {

std::string fit_path(const std::string& path, const Font& font, int width)
{
    const std::u16string whole = to_wide(path);
    if (font.text_width(whole) <= width)
        return path;
    static const std::u16string k_dots = u"\u2026";
    // The folders go first, from the start; then, when the name alone is too wide, its letters.
    std::u16string::size_type from = whole.find(u'/', 1);
    while (from != std::u16string::npos) {
        const std::u16string tail = k_dots + whole.substr(from);
        if (font.text_width(tail) <= width)
            return to_narrow(tail);
        from = whole.find(u'/', from + 1);
    }
    for (std::u16string::size_type cut = 1; cut < whole.size(); ++cut) {
        const std::u16string tail = k_dots + whole.substr(cut);
        if (font.text_width(tail) <= width)
            return to_narrow(tail);
    }
    return to_narrow(k_dots);
}

void set_path_var(MessageDialog& dialog, const std::string& key, const std::string& path)
{
    // A text sprite without a size of its own fills its control.
    const auto* text = dynamic_cast<const TextSprite*>(dialog.legend().sprite().get());
    const int width = text && text->size().x > 0 ? static_cast<int>(text->size().x) : dialog.legend().size().x;
    if (!text || !text->font() || width <= 0) {
        dialog.set_var(key, path);
        return;
    }
    dialog.set_var(key, fit_path(path, *text->font(), width));
}

} // namespace tev
