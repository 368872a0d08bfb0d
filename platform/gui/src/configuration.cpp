// The framework's configuration, in memory (GUI thread only, as every user of it).
#include "quorix/gui/configuration.h"
#include "quorix/system/service.h"

#include <vector>

namespace Quorix::Gui {
namespace {

class FrameworkConfiguration : public System::StaticService<IConfiguration> {
public:
    // Replaces the value stored under the section and key, or adds an entry if there is none.
    void setValue(const CString& section, const CString& key, const Variant& value) override {
        Entry* entry = find(section, key);
        if (!entry) {
            entries.push_back(Entry{section, key, Variant()});
            // Taken after push_back, which may move the entries to new memory.
            entry = &entries.back();
        }
        Variant previous = entry->value;  // released last: its object may call back
        entry->value = value;
        // The assignment alone does not give the entry its own reference to an object in the
        // value; this does.
        entry->value.share();
    }

    // A missing key leaves current cleared, so the text is then built from an empty value and
    // stored as a new entry.
    void appendValue(const CString& section, const CString& key, const Variant& value) override {
        Variant current;
        getValue(current, section, key);
        setValue(section, key, Variant(appendConfigurationText(current, value)));
    }

    bool getValue(Variant& out, const CString& section, const CString& key) override {
        // Cleared before the search, so a caller that ignores the result does not go on with a
        // stale value.
        out.clear();
        const Entry* entry = find(section, key);
        if (!entry)
            return false;
        out = entry->value;
        return true;
    }

    void removeAll() {
        // The entries are released from the local vector, when the configuration is already empty,
        // so an object that calls back finds no half-removed entry.
        std::vector<Entry> gone;
        gone.swap(entries);
    }

private:
    struct Entry {
        MutableCString section;
        MutableCString key;
        Variant value;  // holds its own reference
    };
    std::vector<Entry> entries;

    // Both parts must match. The pointer is good until entries grows or is swapped, so it must not
    // be kept across a setValue().
    Entry* find(const CString& section, const CString& key) {
        for (Entry& entry : entries)
            if (entry.section == section && entry.key == key)
                return &entry;
        return nullptr;
    }
};

FrameworkConfiguration& configuration() {
    static auto* instance = new FrameworkConfiguration;  // lives as long as the process
    return *instance;
}

}  // namespace
}  // namespace Quorix::Gui

Quorix::IConfiguration* GetFrameworkConfiguration() {
    return &Quorix::Gui::configuration();
}

void ResetFrameworkConfiguration() {
    Quorix::Gui::configuration().removeAll();
}
