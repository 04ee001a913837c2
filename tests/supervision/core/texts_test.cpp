/*
 * Checks both text catalogues in English and French: ResText looked up by number, and the message
 * texts loaded by LoadMessageTexts and joined by MessageText. The language is global, so each test
 * sets it before each lookup or load and resets it at the end.
 */
#include "core/Global_Messages.h"
#include "core/Global_Texts.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace tessaly;

TEST(Texts, EveryNumberHasBothLanguages)
{
    QFile f(QStringLiteral(TESSALY_SOURCE_DIR "/resources/tessaly-strings.tsv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    int ids = 0;
    // Starts at 1 to skip the table's header line; blank lines are passed over.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].trimmed().isEmpty())
            continue;
        // toInt gives 0 for a first field that is not a number, and the next check catches that.
        const int id = lines[i].split('\t').value(0).toInt();
        ASSERT_GT(id, 0) << lines[i].constData();
        ++ids;
        SetTextLanguage(text_language::English);
        const QString en = ResText(id);
        SetTextLanguage(text_language::French);
        const QString fr = ResText(id);
        EXPECT_FALSE(en.trimmed().isEmpty()) << id;
        EXPECT_FALSE(fr.trimmed().isEmpty()) << id;
    }
    // A lower bound on the count, so a cut table fails.
    EXPECT_GE(ids, 613);
    ResetTextLanguage();
}

TEST(Texts, MessageTextsLoadInOrderAndJoinWithLineEnds)
{
    SetTextLanguage(text_language::French);
    // Messages are loaded for the current language, so they are loaded again after the switch to
    // English.
    LoadMessageTexts();
    const QList<message_text_entry>& all = MessageTexts();
    ASSERT_EQ(all.size(), 64);
    EXPECT_EQ(all.first().first, 101);
    EXPECT_EQ(all.last().first, 1827);
    // MessageText with two ids joins their texts with CR LF. An unknown single id gives an empty
    // string.
    EXPECT_EQ(MessageText(105, 106),
              QStringLiteral("Le logiciel Tessaly est déjà en cours d'exécution.\r\nSouhaitez-vous continuer ?"));
    EXPECT_EQ(MessageText(113, 122),
              QStringLiteral("Aucun enregistreur n'est connecté !\r\nSouhaitez-vous que Tessaly recherche l'enregistreur?"));
    EXPECT_EQ(MessageText(123), QStringLiteral("Patientez SVP"));
    EXPECT_EQ(MessageText(999), QString());
    SetTextLanguage(text_language::English);
    LoadMessageTexts();
    EXPECT_EQ(MessageText(113, 114),
              QStringLiteral("No recorder found !\r\nCheck the communication parameters in the Comm menu."));
    EXPECT_EQ(MessageText(125), QStringLiteral("Tessaly closing ..."));
    ResetTextLanguage();
}

TEST(Texts, LookupInBothLanguages)
{
    SetTextLanguage(text_language::English);
    EXPECT_EQ(ResText(2605), QStringLiteral("Ready"));
    SetTextLanguage(text_language::French);
    EXPECT_EQ(ResText(2605), QStringLiteral("Prêt"));
    // A number outside the table gives an empty string.
    EXPECT_EQ(ResText(99999), QString());
    ResetTextLanguage();
}
