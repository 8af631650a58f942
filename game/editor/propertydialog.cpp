#include "game/editor/propertydialog.h"

#include "engine/app/mainframe.h"
#include "engine/base/signal.h"
#include "engine/base/textutil.h"
#include "engine/sprites/sprite.h"
#include "engine/ui/controliniter.h"
#include "game/data/leveltime.h"
#include "game/field/field.h"

namespace tev {

PropertyDialog::PropertyDialog(Field* field, ControlIniter* initer)
    : Dialog(initer),
      m_field(field),
      m_time(CIChild(this, StrCache("time"))),
      m_rules(CIChild(this, StrCache("rules"))),
      m_tokens(CIChild(this, StrCache("tokens"))),
      m_ok(CIChild(this, StrCache("ok"))),
      m_cancel(CIChild(this, StrCache("cancel")))
{
    sign_deffered(m_ok.m_click, this, [this] { end(result_ok()); });
    sign_deffered(m_cancel.m_click, this, [this] { end(result_cancel()); });
}

PropertyDialog::~PropertyDialog()
{
    m_ok.m_click.disconnect_owner(this);
    m_cancel.m_click.disconnect_owner(this);
    // An end still posted runs now, while the children are whole; a dialog ended already ignores it.
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->remove_task(owner_id(this));
    detach_from_parent();
}

void PropertyDialog::on_attached()
{
    Dialog::on_attached();
    m_time.set_text(int_to_string(m_field->m_time_limit));
    for (const char* caption : {"Normal", "Trail", "Fight"})
        add_item(caption);
    m_rules.select(int(m_field->m_rules));
    m_tokens.set_text(int_to_string(m_field->m_kind_count));
}

void PropertyDialog::add_item(const std::string& caption)
{
    SharedPtr<Sprite> item(create_sprite<Sprite>(m_rules.path() + "item"));
    if (!item)
        return;
    item->set_data_provider([caption](const std::string&, std::string& answer) {
        answer = caption;
        return true;
    });
    item->refresh();
    m_rules.insert(item, m_rules.count());
}

void PropertyDialog::on_end(StrCache result)
{
    if (result != result_ok())
        return;
    // The level's own time, at the nominal rate.
    m_field->m_time_limit = int(level_limit(parse_int(m_time.text()), 100));
    // A click on the list's empty part leaves nothing selected: the rules stay as they were.
    if (m_rules.selected() >= 0)
        m_field->m_rules = static_cast<GameRules>(m_rules.selected());
    m_field->m_kind_count = parse_int(m_tokens.text());
}

} // namespace tev
