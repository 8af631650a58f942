#pragma once

// The interfaces the resource manager works with: the loadable class, the record it keeps per
// loaded resource, the opened file a source hands out, the file source and the loader.

#include <atomic>
#include <functional>

#include "engine/base/buffer.h"
#include "engine/base/files.h"
#include "engine/base/sharedptr.h"
#include "engine/base/types.h"
#include "engine/res/resid.h"

namespace tev {

class ResHandleBase;
class ResLoader;
class ResSource;

// The base of every loadable class.
class Resource {
public:
    using EnumCallback = std::function<void(ResHandleBase&)>;

    virtual ~Resource() = default;
    // Loads the resources this one refers to. Called by the manager with the resource's own folder
    // searched first.
    virtual void load_references() {}
    // Reports the resource handles the resource holds.
    virtual void enum_resources(const EnumCallback& callback) { (void)callback; }
};

// Counts every change that can make a handle's last answer stale: a record's end, or another
// object put in a record. Handles keep their answer while it stands, so drawing reads neither the
// record nor the resource again.
class RecordChanges {
public:
    static u64 now() { return s_count.load(std::memory_order_relaxed); }
    static void note() { s_count.fetch_add(1, std::memory_order_relaxed); }

private:
    // Starts above 0, the count a handle with no answer keeps.
    static inline std::atomic<u64> s_count{1};
};

// A record's resource: a strong pointer that notes every change of what it holds.
class RecordResource : public SharedPtr<Resource> {
public:
    ~RecordResource() { RecordChanges::note(); }

    // Any strong pointer of a resource kind, or nullptr.
    RecordResource& operator=(SharedPtr<Resource> o)
    {
        SharedPtr<Resource>::operator=(std::move(o));
        RecordChanges::note();
        return *this;
    }
    RecordResource& operator=(const RecordResource& o) { return *this = SharedPtr<Resource>(o); }
    void reset() { *this = nullptr; }
    void swap(SharedPtr<Resource>& o)
    {
        SharedPtr<Resource>::swap(o);
        RecordChanges::note();
    }
};

// One loaded resource as the manager keeps it. The manager's table holds it strongly; handles hold
// it weakly.
struct ResRecord {
    RecordResource resource;
    // The modification time of the file it came from; a record made outside the loaders has the
    // time of its making.
    i64 time = 0;
    WeakPtr<ResSource> source;
    WeakPtr<ResLoader> loader;
    // The handles using the record.
    i32 handles = 0;
};

// An opened file as a source hands it out, positioned at the start.
struct ResFile {
    ResSource* source = nullptr; // not owned
    SharedPtr<Buffer> buffer;
    // Seconds since 1970 of the last change; 0 for a file opened for writing.
    i64 time = 0;

    // Publishes a file opened for writing (the safe-writing commit of its file buffer); nothing
    // reaches the target before. Other buffers are left as they are. Throws the buffer's
    // "Unable to write file" error.
    void commit();
};

class ResSource : public SharedObject {
public:
    // Each returns an empty pointer when the source cannot serve the name.
    virtual SharedPtr<ResFile> open_read(const FilePath& name) = 0;
    virtual SharedPtr<ResFile> open_write(const FilePath& name) = 0;
    // Strips the source's folder off the front of the name; false when it is not there.
    virtual bool make_relative(FilePath& name) = 0;
    // True when the source has the file; the name then becomes the full name the source found.
    virtual bool exists(FilePath& name) = 0;
};

class ResLoader : public SharedObject {
public:
    // True when records of this loader stay loaded after their last handle is released.
    virtual bool keep_loaded() { return true; }
    // A record with resource, time, source and loader filled, or an empty pointer when this loader
    // cannot make the resource. The loader may change the key; the record is filed under the key
    // as it is left.
    virtual SharedPtr<ResRecord> load(ResKey& key) = 0;
    // Writes the resource back; false when this loader cannot store (as here).
    virtual bool store(const SharedPtr<ResRecord>& record, const ResKey& key);
    // False when the resource's file changed since the record was made: here, false only when the
    // record's source still has the file and it is newer than the record.
    virtual bool up_to_date(const SharedPtr<ResRecord>& record, const ResKey& key);

protected:
    // A record of this loader for the resource, with the file's time and source.
    SharedPtr<ResRecord> make_record(const SharedPtr<Resource>& resource, i64 time, const WeakPtr<ResSource>& source);
};

} // namespace tev
