#pragma once
// The processing option list: a BaseOptionList over the one process-wide processing option table.

#include "BaseOptionList.h"

class OptionList : public BaseOptionList {
public:
    // bare: every option reads its default; otherwise the list starts as a copy of the default
    // list, every option present at its factory default.
    explicit OptionList(bool bare) : BaseOptionList(s_table)
    {
        if (!bare && s_table && s_table->defaultList())
            init(*s_table->defaultList());
    }
    ~OptionList() override = default;
    OptionTable* table() const override { return s_table; }
    OptionTable* constTable() const override { return s_table; }

    static inline OptionTable* s_table = nullptr;
    static inline OptionTable* s_ZeroTable = nullptr;
};
