/*
 * Holds a fixed table of named skin texts, from an empty one to nested nodes with bases,
 * references and function calls, built on the first call and shared by reference afterwards.
 */
#include "fuzz/skinseeds.h"

namespace tev::fuzz {

const std::vector<SkinSeed>& skin_seed_texts()
{
    // Adjacent literals join into one text, so a comma may stand only after a name or between
    // entries. Only "everything" has CRLF line ends. Some texts are odd on purpose: in
    // "inheritance", loop derives from its own child path and n names a base, missing, that the
    // text never defines.
    static const std::vector<SkinSeed> seeds = {
        {"empty", ""},
        {"everything", "#[define A 1]\r\n"
                       "#[uses x.sdt]\r\n"
                       "base <b a> : p.q : .r\r\n"
                       "{\r\n"
                       "  <entry> one\r\n"
                       "  <entry> =cat(#\"A\" *.v &w [x y] =or(1 2))\r\n"
                       "  list.deep [text with blanks]\r\n"
                       "  empty {}\r\n"
                       "}\r\n"},
        {"atoms", "a *.d\nb &x.y\nc #\"N\"\nd =f()\ne ! :\nf : p\ng { }\n"
                  "cat3 =cat(a b c)\nr =rand(a b c)\ns =step(3)\nrep =repeat(xy 3)\n"},
        {"inheritance", "a { b { c : .d\n d { k rel } }\n }\ng { h : a.b.c }\np { x found }\nn : missing : p\n"
                        "loop : loop.y\nok { x 1 }\nv 5\nw : v\n"},
        {"variables", "a { b { c *.d\n d 42\n r &.d\n abs &x.y\n v *x.y } }\n"
                      "x { y 7 }\nbase { name =step(-2)\n ref &.width\n width 10 }\n"},
        {"values", "v { f \"1.5x\"\n v2 \"(1 2)\"\n mood sad\n blank \"\"\n holder { child 1 } }\n"
                   "base { size \"(10, 20)\"\n caption [Base caption] }\n"
                   "res { one \"art/One.png\"\n same \"art/one.png\" }\n"},
        {"tags", "base { one <option> 1\n plain 2\n shared <option> 3 }\n"
                 "derived : base { <option other> 4 }\n// a comment\n/* block\n comment */\n"},
    };
    return seeds;
}

} // namespace tev::fuzz
