#include "platform/prompt.h"

#include <gtest/gtest.h>

using namespace tessaly::platform;

TEST(Prompt, ScriptedAnswersInOrderThenDefaults)
{
    ScriptedPrompt p;
    p.pushAnswer(PromptAnswer::No);
    p.pushChoice(QStringLiteral("/tmp/x"));
    EXPECT_EQ(p.message("save?", "cap", PromptIcon::Question, PromptButtons::YesNo), PromptAnswer::No);
    EXPECT_EQ(p.message("again?", "cap", PromptIcon::Question, PromptButtons::YesNo), PromptAnswer::Yes);
    EXPECT_EQ(p.chooseFolder("where", "/"), std::optional<QString>("/tmp/x"));
    EXPECT_EQ(p.chooseFolder("where", "/"), std::nullopt);
    ASSERT_EQ(p.asked().size(), 4u);
    EXPECT_EQ(p.asked()[0].text, "save?");
    EXPECT_EQ(p.asked()[2].kind, "folder");
}

TEST(Prompt, InstalledPromptIsUsed)
{
    ScriptedPrompt p;
    setPrompt(&p);
    prompt().message("hi", "c");
    setPrompt(nullptr);
    EXPECT_EQ(p.asked().size(), 1u);
}
