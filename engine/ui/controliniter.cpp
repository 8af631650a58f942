// Initialisers and skin paths: a control reads its node once it is fully constructed, and a
// parent's node before its children's.
#include "engine/ui/controliniter.h"

#include <exception>

#include "engine/ui/control.h"

namespace tev {

ControlIniter::ControlIniter() : m_uncaught(std::uncaught_exceptions()) {}

bool ControlIniter::unwinding() const { return std::uncaught_exceptions() > m_uncaught; }

void CIChild::resolve()
{
    if (!m_name.empty()) {
        SkinPath relative;
        relative.push_back(StrCache());
        relative.push_back(m_name);
        m_control->set_path(relative);
    }
    if (m_parent && !m_parent->path().empty())
        m_control->resolve_path(m_parent->path());
}

CIChild::~CIChild() noexcept(false)
{
    // A CIDependent has completed in its own destructor and cleared the control.
    if (!m_control || unwinding())
        return;
    resolve();
    if (m_parent)
        m_parent->attach(m_control);
}

CIDependent::~CIDependent() noexcept(false)
{
    if (m_control && !unwinding())
        resolve();
    m_control = nullptr;
}

CIIndependent::~CIIndependent() noexcept(false)
{
    if (m_control && !unwinding() && !m_path.empty())
        m_control->set_path(m_path);
    m_path = SkinPath();
}

void Control::set_path(const SkinPath& path)
{
    m_declared_path = path;
    if (path.empty() || path.is_relative()) {
        m_path = SkinPath();
        return;
    }
    m_path = path;
    read_skin();
    for_each_child([this](Control* c) { c->resolve_path(m_path); });
}

void Control::resolve_path(const SkinPath& parent_path)
{
    if (!m_declared_path.is_relative())
        return;
    m_path = parent_path + m_declared_path;
    read_skin();
    for_each_child([this](Control* c) { c->resolve_path(m_path); });
}

} // namespace tev
