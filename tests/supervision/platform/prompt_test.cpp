/*
 * Checks the scripted prompt that stands in for real dialogs: queued answers and folder choices
 * come back in order, then the buttons' default or, when dismissing, the dismissed answer; every
 * question is recorded, and set_prompt makes prompt() use the installed one.
 */
#include "platform/prompt.h"

#include <gtest/gtest.h>

using namespace tessaly::platform;

TEST(user_prompt, ScriptedAnswersInOrderThenDefaults)
{
    scripted_prompt p;
    p.push_answer(prompt_answer::No);
    p.push_choice(QStringLiteral("/tmp/x"));
    EXPECT_EQ(p.message("save?", "cap", prompt_icon::Question, prompt_buttons::YesNo), prompt_answer::No);
    // The answer queue is empty now, so YesNo gives its default, Yes.
    EXPECT_EQ(p.message("again?", "cap", prompt_icon::Question, prompt_buttons::YesNo), prompt_answer::Yes);
    EXPECT_EQ(p.choose_folder("where", "/"), std::optional<QString>("/tmp/x"));
    // No folder choice is left, so the chooser answers as cancelled.
    EXPECT_EQ(p.choose_folder("where", "/"), std::nullopt);
    // Messages and folder questions share one record in asking order: four questions, the folder
    // question third.
    ASSERT_EQ(p.asked().size(), 4u);
    EXPECT_EQ(p.asked()[0].text, "save?");
    EXPECT_EQ(p.asked()[2].kind, "folder");
}

TEST(user_prompt, InstalledPromptIsUsed)
{
    scripted_prompt p;
    set_prompt(&p);
    prompt().message("hi", "c");
    // Cleared before p goes out of scope, so prompt() keeps no pointer to it.
    set_prompt(nullptr);
    EXPECT_EQ(p.asked().size(), 1u);
}

TEST(user_prompt, DefaultAndDismissedAnswers)
{
    // The default is the button Enter presses; a box closed without a choice
    // (its close box, the program closing) changes nothing.
    struct Case {
        prompt_buttons buttons;
        prompt_answer byDefault;
        prompt_answer dismissed;
    } cases[] = {
        {prompt_buttons::Ok, prompt_answer::Ok, prompt_answer::Ok},
        {prompt_buttons::OkCancel, prompt_answer::Ok, prompt_answer::Cancel},
        {prompt_buttons::YesNo, prompt_answer::Yes, prompt_answer::No},
        {prompt_buttons::YesNoDefaultNo, prompt_answer::No, prompt_answer::No},
        {prompt_buttons::YesNoCancel, prompt_answer::Yes, prompt_answer::Cancel},
        {prompt_buttons::RetryCancel, prompt_answer::Retry, prompt_answer::Cancel},
        {prompt_buttons::AbortRetryIgnore, prompt_answer::Abort, prompt_answer::Abort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.buttons));
        EXPECT_EQ(default_answer(c.buttons), c.byDefault);
        EXPECT_EQ(dismissed_answer(c.buttons), c.dismissed);
        // Fresh prompts for each case, so no queued answer or dismissing flag carries over.
        scripted_prompt defaults;
        EXPECT_EQ(defaults.message("?", "c", prompt_icon::Question, c.buttons), c.byDefault);
        scripted_prompt dismissing;
        dismissing.set_dismissing(true);
        EXPECT_EQ(dismissing.message("?", "c", prompt_icon::Question, c.buttons), c.dismissed);
    }
    // A scripted answer still comes first.
    scripted_prompt dismissing;
    dismissing.set_dismissing(true);
    // The queued Yes comes before YesNo's dismissed answer, No.
    dismissing.push_answer(prompt_answer::Yes);
    EXPECT_EQ(dismissing.message("?", "c", prompt_icon::Question, prompt_buttons::YesNo), prompt_answer::Yes);
}
