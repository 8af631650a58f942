#include "engine/res/resloader.h"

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
    SharedPtr<Resource> resource = load_from_file(key, file);
    if (!resource)
        return {};
    SharedPtr<ResRecord> record(new ResRecord);
    record->resource = resource;
    record->time = file->time;
    record->source = WeakPtr<ResSource>(file->source);
    record->loader = WeakPtr<ResLoader>(this);
    record->handles = 0;
    return record;
}

bool SimpleResLoader::store(const SharedPtr<ResRecord>&, const ResKey&) { return false; }

bool SimpleResLoader::up_to_date(const SharedPtr<ResRecord>& record, const ResKey& key)
{
    if (!record)
        return true;
    SharedPtr<ResSource> source = record->source.lock();
    if (!source)
        return true;
    SharedPtr<ResFile> file = source->open_read(key.id.name);
    if (!file)
        return true;
    return !(file->time > record->time);
}

std::string key_extension(const ResKey& key)
{
    std::string ext = key.id.name.extension();
    to_lower(ext);
    return ext;
}

} // namespace tev
