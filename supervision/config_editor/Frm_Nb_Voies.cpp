/*
 * Asks for the model and channel count of a new configuration. The model_choice_state in m_choice
 * holds the choice and its rules, and the widgets only mirror it. A model change goes to
 * choose_model, and then show_counts refills the count list from the state; a count change goes to
 * choose_count and updates OK. ChooseNewConfiguration opens the dialog without blocking and
 * reports through its callback when the dialog finishes.
 */
#include "config_editor/Frm_Nb_Voies.h"

#include "core/Global_Texts.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tessaly {

Frm_Nb_Voies::Frm_Nb_Voies(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("Frm_Nb_Voies"));
    setModal(true);
    setWindowTitle(ResText(1202));
    if (owner)
        setWindowIcon(owner->windowIcon());
    Lbl_Question = new QLabel(ResText(1203) + QLatin1Char('\n') + ResText(1204), this);
    Frame_Model = new QGroupBox(ResText(1201), this);
    Cmb_Model = new QComboBox(Frame_Model);
    Cmb_Model->setObjectName(QStringLiteral("Cmb_Model"));
    (new QHBoxLayout(Frame_Model))->addWidget(Cmb_Model);
    Frame_Nb_Voies = new QGroupBox(ResText(1202), this);
    Cmb_Nb_Voies = new QComboBox(Frame_Nb_Voies);
    Cmb_Nb_Voies->setObjectName(QStringLiteral("Cmb_Nb_Voies"));
    (new QHBoxLayout(Frame_Nb_Voies))->addWidget(Cmb_Nb_Voies);
    Cmd_OK = new QPushButton(QLatin1Char('&') + ResText(162), this);
    Cmd_OK->setObjectName(QStringLiteral("Cmd_OK"));
    Cmd_OK->setDefault(true);
    Cmd_Cancel = new QPushButton(QLatin1Char('&') + ResText(161), this);
    Cmd_Cancel->setObjectName(QStringLiteral("Cmd_Cancel"));
    auto* choices = new QHBoxLayout;
    choices->addWidget(Frame_Model);
    choices->addWidget(Frame_Nb_Voies);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Cmd_OK);
    buttons->addWidget(Cmd_Cancel);
    auto* all = new QVBoxLayout(this);
    all->addWidget(Lbl_Question);
    all->addLayout(choices);
    all->addLayout(buttons);

    // The model list is filled before its signal is connected, so setting the first index does not
    // reach choose_model.
    Cmb_Model->addItems(m_choice.models());
    Cmb_Model->setCurrentIndex(m_choice.model_index());
    show_counts();
    connect(Cmb_Model, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_choice.choose_model(index);
        show_counts();
    });
    connect(Cmb_Nb_Voies, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_choice.choose_count(index);
        Cmd_OK->setEnabled(m_choice.ok_enabled());
    });
    connect(Cmd_OK, &QPushButton::clicked, this, [this] {
        // OK accepts only if the state allows it at the moment of the click.
        if (m_choice.ok_enabled())
            accept();
    });
    connect(Cmd_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Frm_Nb_Voies::show_counts()
{
    // Signals are blocked while the list is rebuilt, so clear and addItems feed no passing indexes
    // to choose_count; the state's own count index is shown afterwards.
    const QSignalBlocker block(Cmb_Nb_Voies);
    Cmb_Nb_Voies->clear();
    Cmb_Nb_Voies->addItems(m_choice.counts());
    Cmb_Nb_Voies->setCurrentIndex(m_choice.count_index());
    Cmb_Nb_Voies->setEnabled(m_choice.count_enabled());
    Frame_Nb_Voies->setEnabled(m_choice.count_enabled());
    Cmd_OK->setEnabled(m_choice.ok_enabled());
}

void ChooseNewConfiguration(QWidget* owner, std::function<void(ModelType model, int channels)> done)
{
    auto* dialog = new Frm_Nb_Voies(owner);
    // Deletion on close is deferred with deleteLater, so the dialog can still be read in the
    // finished handler.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done = std::move(done)](int) {
        // Cancel, Esc and the close box all arrive here with Saisie false, which gives
        // ModelType::None and 0.
        if (dialog->Saisie())
            done(dialog->choice().model(), dialog->choice().channel_count());
        else
            done(ModelType::None, 0);
    });
    dialog->open();
}

} // namespace tessaly
