// The nearest-name search behind the toolchain's "did you mean": a slip of a
// letter or two, a swap or a wrong letter case finds the name meant, while a
// different name finds nothing.

#include <gtest/gtest.h>

#include "NearestName.hpp"

namespace {

TEST(NearestNameTest, FindsSlipsAndNothingElse)
{
    const std::vector<std::string> names = {"palette", "players", "title", "Game/Objects.gif", "Game/HUD.gif", "Dor",
                                            "Door"};
    struct Case {
        const char *name, *nearest;
    } cases[] = {
        {"palete", "palette"},                     // a letter left out
        {"tilte", "title"},                        // two letters swapped
        {"Title", "title"},                        // letter case only
        {"Game/Objects.png", "Game/Objects.gif"},  // the source's extension instead of the built one
        {"game/objects.gif", "Game/Objects.gif"},
        {"DOR", "Dor"},                            // the one whose case matches best among equals
        {"Doors", "Door"},
        {"sounds", ""},                            // another word, however short the list
        {"Game/Title.gif", ""},
        {"", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(tool::NearestName(c.name, names), c.nearest) << c.name;
    EXPECT_EQ(tool::DidYouMean("tilte", names), "; did you mean 'title'?");
    EXPECT_EQ(tool::DidYouMean("sounds", names), "");
}

} // namespace
