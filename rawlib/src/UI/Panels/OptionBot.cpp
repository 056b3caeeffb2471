/*
 * Looks up a transformer by option name and maps values through its table, forwards by key and
 * backwards by a search for the value.
 */
#include "UI/Panels/OptionBot.h"

OptionTransformer::OptionTransformer(QString name, QMap<int, int>& map) : optionName(std::move(name)), valueMap(map) {}

int OptionTransformer::xformFromOption(int value) const { return valueMap.value(value, 0); }

int OptionTransformer::xformFromDisplay(int value) const
{
    for (auto it = valueMap.constBegin(); it != valueMap.constEnd(); ++it) {
        if (it.value() == value)
            return it.key(); // keys run in ascending order: the first is the smallest
    }
    return 0;
}

OptionBot::OptionBot()
{
    // Stored 2 shows at index 7, and index 7 gives 2 back. The numbers 0 to 8 appear once on
    // either side, so the round trip loses no choice.
    QMap<int, int> tone{{0, 4}, {1, 1}, {2, 7}, {3, 8}, {4, 0}, {5, 2}, {6, 3}, {7, 5}, {8, 6}};
    m_transformers.insert(QStringLiteral("newTone"), OptionTransformer(QStringLiteral("newTone"), tone));
}

OptionBot& OptionBot::instance()
{
    static OptionBot bot; // thread-safe one-time construction
    return bot;
}

bool OptionBot::contains(QString name) const { return m_transformers.contains(name); }

OptionTransformer& OptionBot::transformer(QString name)
{
    // An unknown name is inserted, so contains() reports it from then on.
    auto it = m_transformers.find(name);
    if (it == m_transformers.end())
        it = m_transformers.insert(name, OptionTransformer());
    return it.value();
}
