/*
 * Exercises the property protocol, in which one virtual call carries an operation code, an id and
 * an untyped data pointer whose real type depends on the operation. Two small owners form a chain:
 * each tries its own ids, then passes the call to its base, and PropertyOwner at the end reports
 * what nobody answered. The tests drive that chain with listing, reading, writing, describing and
 * unknown requests, and count the log lines each leaves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/valuearray.h"
#include "engine/sprites/propertyowner.h"
#include "tests/support/logcapture.h"

namespace tev::test {
namespace {

// Two levels of owners following the chain convention: own ids in a fixed order, then the base.
class Shape : public PropertyOwner {
public:
    float pos[2] = {1.5f, -2.0f};
    int blend = 3;
    bool visible = true;

    void property(int op, int id, void* data) override
    {
        // A true result ends the call. A listing with id -1 has to come back false here, or the
        // ids further down the chain would not be reached.
        if (answer<float>(op, id, data, 1000, "Position", 2,
                          [this](float* out) { out[0] = pos[0], out[1] = pos[1]; },
                          [this](const float* in) { pos[0] = in[0], pos[1] = in[1]; }))
            return;
        // The setter keeps the low three bits, so a written 13 is stored as 5. That shows whether
        // a write went through this lambda or straight into the field.
        if (answer<int>(op, id, data, 1010, "Blend", 1, [this](int* out) { *out = blend; },
                        [this](const int* in) { blend = *in & 7; }))
            return;
        if (answer<bool>(op, id, data, 1030, "Visible", 1, [this](bool* out) { *out = visible; },
                         [this](const bool* in) { visible = *in; }))
            return;
        PropertyOwner::property(op, id, data);
    }
};

// Answers its own id before asking Shape, which is why 5000 comes first in a listing and why id -1
// means the text here.
class Label : public Shape {
public:
    std::string text = "hi";

    void property(int op, int id, void* data) override
    {
        if (answer<std::string>(op, id, data, 5000, "Text", 1, [this](std::string* out) { *out = text; },
                                [this](const std::string* in) { text = *in; }))
            return;
        Shape::property(op, id, data);
    }
};

std::vector<int> listed(PropertyOwner& owner, int id)
{
    std::vector<int> ids;
    PropertyOwner::Lister lister = [&ids](int i) { ids.push_back(i); };
    // The data pointer has to address a PropertyOwner::Lister itself, not the lambda, because the
    // receiver sees just a void pointer.
    owner.property(PropertyOwner::PO_LIST, id, &lister);
    return ids;
}

int count_lines(const std::string& text, const std::string& piece)
{
    int n = 0;
    // Searching on from at + 1 counts overlapping matches too.
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

TEST(PropertyOwner, Listing)
{
    Shape shape;
    Label label;
    EXPECT_EQ(listed(shape, -1), (std::vector<int>{1000, 1010, 1030}));
    EXPECT_EQ(listed(label, -1), (std::vector<int>{5000, 1000, 1010, 1030}));
    EXPECT_EQ(listed(label, 1010), (std::vector<int>{1010}));
    EXPECT_TRUE(listed(label, 42).empty());
    PropertyOwner bare;
    EXPECT_TRUE(listed(bare, -1).empty());
}

TEST(PropertyOwner, GetSetAndDescribe)
{
    Label label;
    float pos[2] = {0, 0};
    label.property(PropertyOwner::PO_GET, 1000, pos);
    EXPECT_FLOAT_EQ(pos[0], 1.5f);
    EXPECT_FLOAT_EQ(pos[1], -2.0f);

    const int blend = 13;
    // The protocol takes a non-const pointer for both directions; the setter reads through a const
    // int pointer, so the constant is not changed.
    label.property(PropertyOwner::PO_SET, 1010, const_cast<int*>(&blend));
    EXPECT_EQ(label.blend, 5); // through the class's own setter

    StrCache type;
    label.property(PropertyOwner::PO_TYPE, 1030, &type);
    EXPECT_EQ(type, StrCache("bool"));
    label.property(PropertyOwner::PO_TYPE, 1000, &type);
    EXPECT_EQ(type, StrCache("float"));
    EXPECT_EQ(property_type_of(label, 1010), StrCache("int"));

    std::string name;
    label.property(PropertyOwner::PO_NAME, 5000, &name);
    EXPECT_EQ(name, "Text");
    int n = 0;
    label.property(PropertyOwner::PO_COUNT, 1000, &n);
    EXPECT_EQ(n, 2);

    bool exists = false;
    label.property(PropertyOwner::PO_EXISTS, 1030, &exists);
    EXPECT_TRUE(exists);

    // Id -1 is answered by the first property of the chain.
    std::string text;
    // The buffer must suit whichever property comes first: a string for Label, while Shape would
    // write two floats.
    label.property(PropertyOwner::PO_GET, -1, &text);
    EXPECT_EQ(text, "hi");
    Shape shape;
    shape.property(PropertyOwner::PO_NAME, -1, &name);
    EXPECT_EQ(name, "Position");
}

TEST(PropertyOwner, UnknownIdsAndOps)
{
    Label label;
    LogCapture log("error");
    int n = 99;
    label.property(PropertyOwner::PO_COUNT, 999, &n);
    EXPECT_EQ(n, 99);
    EXPECT_EQ(count_lines(log.text(), "Property not found."), 1);
    EXPECT_NE(log.text().find("File propertyowner, line 65."), std::string::npos);

    float buf[2] = {7, 7};
    label.property(PropertyOwner::PO_GET, 999, buf);
    EXPECT_FLOAT_EQ(buf[0], 7.0f);
    EXPECT_EQ(count_lines(log.text(), "Property not found."), 2);

    // Existence and listing of an unknown id say nothing; so does an unknown operation.
    bool exists = false;
    label.property(PropertyOwner::PO_EXISTS, 999, &exists);
    EXPECT_FALSE(exists);
    // Id 1000 exists, so these two calls test the operation code alone: buf keeps its sevens and
    // the count of messages stays at 2.
    label.property(7, 1000, buf);
    label.property(-1, 1000, buf);
    EXPECT_FLOAT_EQ(buf[0], 7.0f);
    EXPECT_EQ(count_lines(log.text(), "Property not found."), 2);
}

} // namespace
} // namespace tev::test
