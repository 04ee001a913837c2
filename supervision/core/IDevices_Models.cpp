#include "core/IDevices_Models.h"

namespace tessaly {

LoggerFeatures FeaturesOfModel(std::uint8_t modelType)
{
    LoggerFeatures f;
    switch (modelType) {
    case 1:
        f = {true, true, true, true, true, true};
        break;
    case 2:
    case 3:
    case 4:
    case 5:
        f.EventLog = true;
        f.LiveTable = true;
        break;
    case 8:
    case 9:
    case 10:
        f = {true, true, true, true, false, true};
        break;
    default:
        break;
    }
    return f;
}

LoggerFeatures GetLoggerFeatures(const LoggerRecord& record)
{
    return FeaturesOfModel(record.Type);
}

QString ModelName(std::uint8_t modelType)
{
    switch (modelType) {
    case 1:
        return QStringLiteral("Lirra - Pelion");
    case 2:
        return QStringLiteral("Sorvex");
    case 3:
        return QStringLiteral("QV8+");
    case 4:
    case 9:
        return QStringLiteral("Sorvex N");
    case 5:
    case 10:
        return QStringLiteral("Dunmark N");
    case 6:
    case 7:
        return QStringLiteral("Talvo");
    case 8:
        return QStringLiteral("Ostrel");
    default:
        return QString();
    }
}

QString LoggerDisplayName(const LoggerRecord& record, bool includeSecondLine)
{
    const QString first = record.Entete1.trimmed();
    const QString second = record.Entete2.trimmed();
    const bool talvo = record.Type == 6 || record.Type == 7;
    if (second.isEmpty() || (talvo && !includeSecondLine))
        return first;
    return first + QStringLiteral(" - ") + second;
}

QStringList& ModelList()
{
    static QStringList list;
    return list;
}

void FillModelList()
{
    ModelList() = QStringList{
        QStringLiteral("-;0"),      QStringLiteral("Lirra - Pelion;1"), QStringLiteral("Sorvex;2"),
        QStringLiteral("QV8+;3"),   QStringLiteral("SorvexN;4"),        QStringLiteral("DunmarkN;5"),
        QStringLiteral("Ostrel;8"),
    };
}

namespace {
// The code field of a row, when the row has one and it is a byte.
bool rowCode(const QString& row, QString* name, std::uint8_t* code)
{
    const QStringList parts = row.split(QLatin1Char(';'));
    if (parts.size() < 2)
        return false;
    bool ok = false;
    const int value = parts.at(1).trimmed().toInt(&ok);
    if (!ok || value < 0 || value > 255)
        return false;
    *name = parts.at(0);
    *code = static_cast<std::uint8_t>(value);
    return true;
}
} // namespace

QList<ModelChoice> ModelChoices()
{
    QList<ModelChoice> out;
    for (const QString& row : ModelList()) {
        ModelChoice c;
        if (rowCode(row, &c.name, &c.code))
            out.append(c);
    }
    return out;
}

std::uint8_t ModelTypeFromName(const QString& name)
{
    for (const QString& row : ModelList()) {
        QString rowName;
        std::uint8_t code = 0;
        if (rowCode(row, &rowName, &code) && rowName == name)
            return code;
    }
    return 0;
}

int ModelListIndex(std::uint8_t& modelType)
{
    if (modelType == 9)
        modelType = 4;
    else if (modelType == 10)
        modelType = 5;
    const QStringList& rows = ModelList();
    for (int i = 0; i < rows.size(); ++i) {
        QString name;
        std::uint8_t code = 0;
        if (rowCode(rows.at(i), &name, &code) && code == modelType)
            return i;
    }
    return static_cast<int>(rows.size());
}

} // namespace tessaly
