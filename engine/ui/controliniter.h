#pragma once

// Control initialisers: how a control gets its skin node after it is fully constructed. Every
// control constructor takes a ControlIniter*; the owner passes a temporary initialiser, the Control
// constructor registers itself in it, and the initialiser's destructor, at the end of the owner's
// full expression, gives the control its skin path (which reads the skin through the virtual
// read_skin) and, for a child, attaches it to its parent. Because a member's initialiser completes
// before its owner's, an owner's path, when it arrives, reads the owner first and then resolves
// and reads its relative children.
//
//     Dialog::Dialog() : Control(CIIndependent("ui.help_dialog")), ...
//     m_legend(CIChild(this, k_legend))   // a child read from "<dialog node>.legend"
//
// A skin error of the completion reaches the owner: the destructors may throw. While another
// exception is already unwinding (the control's constructor failed) they do nothing. Such an error
// comes after the control is built, and not every compiler frees what the statement built: clang
// leaves a variable whose own initialiser ends in it undestroyed (`Button b{CIIndependent(...)}`),
// and no compiler destroys a member so initialised. An owner that must get the control's memory
// back on a skin error holds it in something built before the statement (a unique_ptr assigned).

#include "engine/base/strcache.h"
#include "engine/skin/skinpath.h"

namespace tev {

class Control;

// A control without a node: completion does nothing.
class ControlIniter {
public:
    ControlIniter();
    virtual ~ControlIniter() noexcept(false) = default;
    ControlIniter(const ControlIniter&) = delete;
    ControlIniter& operator=(const ControlIniter&) = delete;

    // The Control constructor stores itself here.
    void set_control(Control* control) { m_control = control; }
    Control* control() const { return m_control; }

    // A temporary initialiser passes straight to a constructor taking ControlIniter*.
    operator ControlIniter*() { return this; }

protected:
    // True when the destructor runs because an exception is unwinding past the initialiser.
    bool unwinding() const;

    Control* m_control = nullptr;

private:
    int m_uncaught;
};

// A child under its parent's node, attached to the parent. The empty name gives the child no node
// of its own: it is only attached.
class CIChild : public ControlIniter {
public:
    CIChild(Control* parent, const StrCache& name) : m_parent(parent), m_name(name) {}
    ~CIChild() noexcept(false) override;

protected:
    // Sets the relative path and resolves it when the parent's path is known.
    void resolve();

    Control* m_parent;
    StrCache m_name;
};

// A control read under its parent's node but placed elsewhere: resolved, never attached here.
class CIDependent : public CIChild {
public:
    CIDependent(Control* parent, const StrCache& name) : CIChild(parent, name) {}
    ~CIDependent() noexcept(false) override;
};

// A control with an absolute node of its own (or none for the empty path).
class CIIndependent : public ControlIniter {
public:
    explicit CIIndependent(const SkinPath& path) : m_path(path) {}
    ~CIIndependent() noexcept(false) override;

private:
    SkinPath m_path;
};

} // namespace tev
