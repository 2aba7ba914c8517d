/*
 * Exercises splitCommandLine, which breaks a command line into words at spaces and tabs and drops
 * quotes, and parseArguments, which takes those words and the characters that may start a switch
 * and fills the command, archive, further files, password and switch flags. Switches are
 * recognised anywhere until "--", and an unrecognised one is kept in unknownSwitch.
 * listing_format::isEndKey is checked on the key shapes it accepts and refuses.
 */
#include "myrar/listing_format/listing_format.h"
#include "myrar/program/command_line.h"

#include <gtest/gtest.h>

namespace {

using myrar::parseArguments;
using myrar::splitCommandLine;

TEST(CommandLine, SplitsAtSpacesAndTabsAndDropsQuotes) {
    // Traced: the runs of spaces give no empty word, the quoted "qk 5913" keeps its space inside
    // -p, the unquoted space in "A B" splits the path, and "" gives an empty word: seven words in
    // all.
    auto t = splitCommandLine("C:\\T\\myrar.exe v -p\"qk 5913\"\tD:\\A B\\x.rar  \"\" end");
    ASSERT_EQ(t.size(), 7u);
    EXPECT_EQ(t[0], "C:\\T\\myrar.exe");
    EXPECT_EQ(t[2], "-pqk 5913");
    EXPECT_EQ(t[3], "D:\\A");
    EXPECT_EQ(t[4], "B\\x.rar");
    EXPECT_EQ(t[5], "");
    EXPECT_EQ(t[6], "end");
    // A quoted stretch in the middle of a word joins it; GBK bytes pass unchanged.
    auto g = splitCommandLine("a\"b c\"d \xD6\xD0\xCE\xC4.rar");
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0], "ab cd");
    EXPECT_EQ(g[1], "\xD6\xD0\xCE\xC4.rar");
}

TEST(CommandLine, SwitchesAnywhereUntilDoubleDash) {
    // The comment command puts the password after the destination.
    auto a = parseArguments(splitCommandLine("cw D:\\x.rar  C:\\T\\mycomm.txt -p\"qk5913\""), "-/");
    EXPECT_EQ(a.command, "cw");
    EXPECT_EQ(a.archive, "D:\\x.rar");
    ASSERT_EQ(a.files.size(), 1u);
    EXPECT_EQ(a.files[0], "C:\\T\\mycomm.txt");
    EXPECT_EQ(a.password, "qk5913");
    EXPECT_TRUE(a.unknownSwitch.empty());

    // With "-/" as switch starts, "/pabc" is a switch; after "--", "-p.rar" is taken as the
    // archive.
    auto b = parseArguments({"v", "/pabc", "--", "-p.rar"}, "-/");
    EXPECT_EQ(b.password, "abc");
    EXPECT_EQ(b.archive, "-p.rar");

    auto c = parseArguments({"v", "-x", "a.rar"}, "-/");
    EXPECT_EQ(c.unknownSwitch, "-x");
    // Natively "/" starts a path, not a switch.
    auto d = parseArguments({"v", "/tmp/a.rar"}, "-");
    EXPECT_EQ(d.archive, "/tmp/a.rar");
    // "-p" alone sets no password.
    EXPECT_FALSE(parseArguments({"v", "-p", "a.rar"}, "-").password.has_value());
}

TEST(CommandLine, VolumeEndSwitch) {
    EXPECT_TRUE(parseArguments({"v", "-ve", "a.rar"}, "-/").volumeEnd);
    EXPECT_TRUE(parseArguments({"v", "a.rar", "/VE"}, "-/").volumeEnd);
    EXPECT_FALSE(parseArguments({"v", "a.rar"}, "-/").volumeEnd);
    // "-vex" does not count as "-ve" with an extra letter; the whole word is reported as unknown.
    auto longer = parseArguments({"v", "-vex", "a.rar"}, "-/");
    EXPECT_FALSE(longer.volumeEnd);
    EXPECT_EQ(longer.unknownSwitch, "-vex");
}

TEST(CommandLine, BareListingSwitch) {
    EXPECT_TRUE(parseArguments({"v", "-vb", "a.rar"}, "-/").bare);
    EXPECT_TRUE(parseArguments({"v", "a.rar", "/VB", "-ve"}, "-/").bare);
    EXPECT_FALSE(parseArguments({"v", "-ve", "a.rar"}, "-/").bare);
    EXPECT_EQ(parseArguments({"v", "-vbx", "a.rar"}, "-/").unknownSwitch, "-vbx");
}

TEST(CommandLine, EndKeySwitchAndFurtherArchives) {
    // The first plain word after the command is the archive and later ones are files; switch names
    // match in either case, as "/VK", "/VE" and "/VB" show.
    auto a = parseArguments({"v", "-vkABCDEF0123456789", "a.rar", "b.rar", "/VKzz"}, "-/");
    EXPECT_EQ(a.endKey, "zz") << "the last key given holds";
    EXPECT_EQ(a.archive, "a.rar");
    EXPECT_EQ(a.files, (std::vector<std::string>{"b.rar"}));
    // A "-vk" with no key is reported as unknown rather than setting an empty key.
    EXPECT_EQ(parseArguments({"v", "-vk", "a.rar"}, "-/").unknownSwitch, "-vk");
    EXPECT_TRUE(myrar::listing_format::isEndKey("0123456789abcdefXYZ"));
    EXPECT_FALSE(myrar::listing_format::isEndKey("0123456789abcde")) << "too short";
    EXPECT_FALSE(myrar::listing_format::isEndKey("0123456789abcdef-"));
    EXPECT_FALSE(myrar::listing_format::isEndKey(std::string(65, 'a')));
}

} // namespace
