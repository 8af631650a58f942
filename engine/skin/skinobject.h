#pragma once

// The side of an object that the skin configures: SkinIO::load reads the object's keys from the
// node at a path (engine/skin/skinreader.h has the readers and the loading pattern). Apart from
// the readers, so that class headers derive from it without compiling them.

#include "engine/skin/skinpath.h"

namespace tev {

class BStream;

class SkinIO {
public:
    virtual ~SkinIO() = default;
    // Configures the object from the node at the path. Does nothing here. The path is the
    // caller's and unchanged afterwards; a loader that reads keys works on a copy (SkinKey,
    // read_skin_child).
    virtual void load(const SkinPath& path);
};

// A SkinIO that keeps the path it was last loaded from, and whose binary form is that path: read
// back, it loads itself again from the current skin.
class AdvSkinIO : public SkinIO {
public:
    AdvSkinIO() = default;
    AdvSkinIO(const AdvSkinIO&) = default;
    AdvSkinIO& operator=(const AdvSkinIO&) = default;
    ~AdvSkinIO() override = default;

    // Keeps the path (the kept path itself may be passed).
    void load(const SkinPath& path) override;
    // The kept path in the SkinPath binary form.
    void write(BStream& s) const;
    // Reads a path, keeps it, then runs the object's own load with it. A short record fails with
    // "unexpected end of buffer." and leaves the kept path as it was.
    void read(BStream& s);

    const SkinPath& skin_path() const { return m_skin_path; }

private:
    SkinPath m_skin_path;
};

} // namespace tev
