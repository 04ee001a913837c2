#include "platform/prompt.h"

#include <gtest/gtest.h>

using namespace tessaly::platform;

TEST(user_prompt, ScriptedAnswersInOrderThenDefaults)
{
    scripted_prompt p;
    p.push_answer(prompt_answer::No);
    p.push_choice(QStringLiteral("/tmp/x"));
    EXPECT_EQ(p.message("save?", "cap", prompt_icon::Question, prompt_buttons::YesNo), prompt_answer::No);
    EXPECT_EQ(p.message("again?", "cap", prompt_icon::Question, prompt_buttons::YesNo), prompt_answer::Yes);
    EXPECT_EQ(p.choose_folder("where", "/"), std::optional<QString>("/tmp/x"));
    EXPECT_EQ(p.choose_folder("where", "/"), std::nullopt);
    ASSERT_EQ(p.asked().size(), 4u);
    EXPECT_EQ(p.asked()[0].text, "save?");
    EXPECT_EQ(p.asked()[2].kind, "folder");
}

TEST(user_prompt, InstalledPromptIsUsed)
{
    scripted_prompt p;
    set_prompt(&p);
    prompt().message("hi", "c");
    set_prompt(nullptr);
    EXPECT_EQ(p.asked().size(), 1u);
}
