/*
 * Turns a key into a loaded record and later judges whether that record is still current. The
 * concrete loader builds the resource, and the record keeps the file's time and source, which the
 * later check relies on.
 */
#include "engine/res/resloader.h"

#include "engine/base/exception.h"
#include "engine/base/files.h"
#include "engine/base/textutil.h"
#include "engine/res/res.h"

namespace tev {

SharedPtr<ResRecord> SimpleResLoader::load(ResKey& key)
{
    Res* res = Res::instance();
    if (!res)
        return {};
    SharedPtr<ResFile> file = res->open_read(key.id.name);
    if (!file)
        return {};
    // Readers take files in whole; one beyond the limit is refused before any of it is read.
    if (file->buffer->size() > k_max_file_size)
        TEV_THROW(ResException, res_error_text(key, quote_text(key.id.name.str()) + " file is too large."));
    SharedPtr<Resource> resource = load_from_file(key, file);
    if (!resource)
        return {};
    return make_record(resource, file->time, WeakPtr<ResSource>(file->source));
}

bool ResLoader::store(const SharedPtr<ResRecord>&, const ResKey&) { return false; }

SharedPtr<ResRecord> ResLoader::make_record(const SharedPtr<Resource>& resource, i64 time,
                                            const WeakPtr<ResSource>& source)
{
    SharedPtr<ResRecord> record(new ResRecord);
    record->resource = resource;
    record->time = time;
    record->source = source;
    record->loader = WeakPtr<ResLoader>(this);
    return record;
}

bool ResLoader::up_to_date(const SharedPtr<ResRecord>& record, const ResKey& key)
{
    if (!record)
        return true;
    // The source is held weakly: once it is gone there is nothing to compare with, so the record
    // counts as current.
    SharedPtr<ResSource> source = record->source.lock();
    if (!source)
        return true;
    // Asks the record's own source, not the manager, so a file from another source is not
    // compared.
    SharedPtr<ResFile> file = source->open_read(key.id.name);
    if (!file)
        return true;
    // Strictly newer: with a record time of 100, a file at 100 or 99 is current and 101 is stale.
    return !(file->time > record->time);
}

std::string key_extension(const ResKey& key)
{
    std::string ext = key.id.name.extension();
    to_lower(ext);
    return ext;
}

} // namespace tev
