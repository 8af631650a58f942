/*
 * Fills two maps, one per direction, and throws when a lookup finds nothing.
 */
#include "engine/base/enumdesc.h"

#include "engine/base/exception.h"

namespace tev::rtti {

void EnumBase::add(const std::string& name, int value)
{
    // After "A" and then "B" are added for 1, both read as 1, and 1 is written as "B".
    m_names[value] = name;
    m_values[name] = value;
}

int EnumBase::value_of(const std::string& name) const
{
    auto it = m_values.find(name);
    if (it == m_values.end())
        throw RTTIException(this->name(), "enum string interpretation " + quote_text(name) + " unregistered.");
    return it->second;
}

const std::string& EnumBase::name_of(int value) const
{
    auto it = m_names.find(value);
    if (it == m_names.end())
        throw RTTIException(this->name(), "enum value " + std::to_string(value) + " unregistered.");
    return it->second;
}

} // namespace tev::rtti
