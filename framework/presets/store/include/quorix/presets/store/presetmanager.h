// The preset manager: the process-wide service that opens presets by url or as a class's default,
// lists a class's presets through the index, keeps the user's preset sub-folders per class,
// removes, renames and moves preset files, keeps the index in step with file changes and
// announces every change on the named signal "Quorix.PresetManager". The index is kept only
// while indexing is on (off when the manager is made).
#pragma once

#include "quorix/component/component.h"
#include "quorix/object/signals.h"
#include "quorix/presets/pluginfo/sortfolderlist.h"
#include "quorix/presets/store/presetfavorites.h"
#include "quorix/presets/store/presetindex.h"
#include "quorix/presets/store/presetworker.h"

#include <mutex>
#include <optional>

namespace Quorix {

class PresetManager : public Component {
public:
    DECLARE_CLASS_ABSTRACT(PresetManager, Component)

    // Over the program's data store and preset file registry.
    PresetManager();
    PresetManager(DataStore& store, IPresetFileRegistry& registry);
    ~PresetManager() override;

    // The program's manager, made on first use as a child of the runtime environment's root.
    static PresetManager& instance();

    bool isIndexingEnabled() const { return indexingEnabled; }
    void setIndexingEnabled(bool state) { indexingEnabled = state; }
    PresetIndex& getIndex() { return index; }

    // The object as a preset through the object converters (one reference), or null.
    IPreset* convertToPreset(IUnknown* object);
    // A new preset (one reference) of the url's handler; null when none opens it. A url that
    // addresses a part of a collection opens the part.
    IPreset* openPreset(const IUrl& url);
    // The first "default" preset in the handler's read locations for the class; null when none.
    IPreset* openDefaultPreset(IPresetHandler* handler, const IAttributeList* metaInfo);
    bool hasHandlerFor(const FileType& type);
    // The class's presets; nothing (no list) while indexing is off.
    std::optional<std::vector<AutoPtr<IPreset>>> getPresets(IAttributeList* metaInfo);
    // False while indexing is off.
    bool hasPreset(IAttributeList* metaInfo, const String& title, const FileType* type);
    // Lists the class's presets on the "PresetWorker" thread. The list (an IUnknownList) reaches
    // the observer as the message "GetPresetsCompleted" on the GUI thread, posted through the
    // signal handler; not when the request was cancelled, the observer has gone (nothing but
    // the request holds it any more) or indexing is off.
    void requestPresets(IObserver* observer, IAttributeList* metaInfo);
    void cancelRequests(IObserver* observer);
    // Tests: waits until the worker has nothing queued or running.
    bool waitForRequests(int64 milliseconds) { return worker.waitIdle(milliseconds); }
    bool hasPresets(IAttributeList& metaInfo);

    // Deletes the preset's file; false when it has no url or the file cannot be deleted.
    bool removePreset(IPreset* preset);
    // Renames the file in its folder (the name made a legal file name, the extension kept);
    // false when a file of the new name exists or the move fails; true without a url.
    bool renamePreset(IPreset* preset, const String& newName);
    // Moves a writable preset into the sub-folder of its location; copies a read-only one into
    // the sub-folder of the user's location. False when it is there already or the file fails.
    bool movePreset(IPreset* preset, const String& subFolder);

    // The user's sub-folders of a class (by its class key).
    void addSubFolder(IAttributeList& metaInfo, const String& path);
    // Moves the folder's presets into its parent and removes it with its sub-folders.
    void removeSubFolder(IAttributeList& metaInfo, const String& path);
    // Moves the folder with its presets and sub-folders; refused (false, nothing changed) onto or
    // below itself.
    bool moveSubFolder(IAttributeList& metaInfo, const String& oldPath, const String& newPath);
    bool renameSubFolder(IAttributeList& metaInfo, const String& path, const String& newName);
    bool hasSubFolder(IAttributeList& metaInfo, const String& path);
    std::vector<String> getSubFolders(IAttributeList& metaInfo);

    // Favourites, per class key. A preset without url or meta information is never one.
    bool isFavorite(IPreset* preset);
    String getFavoriteFolder(IPreset* preset);  // empty for no favourite
    void setFavorite(IPreset* preset, bool state, const String& folder);
    // The presets that the favourites of the class resolve to through the index; nothing (no
    // list) when the class has no favourites list.
    std::optional<std::vector<AutoPtr<IPreset>>> getFavoritePresets(IAttributeList& metaInfo);
    void addFavoriteFolder(IAttributeList& metaInfo, const String& path);
    // The folder's favourites land in its parent; the folder goes with its sub-folders.
    void removeFavoriteFolder(IAttributeList& metaInfo, const String& path);
    // Refused (false, nothing changed) onto or below itself.
    bool moveFavoriteFolder(IAttributeList& metaInfo, const String& oldPath, const String& newPath);
    bool renameFavoriteFolder(IAttributeList& metaInfo, const String& path, const String& newName);
    std::optional<std::vector<String>> getFavoriteFolders(IAttributeList& metaInfo);
    // With an empty path: whether the class has any favourite folder or item.
    bool hasFavoriteFolder(IAttributeList& metaInfo, const String& path);
    // The favourites file: the settings "PresetManager" (section "favorites"). The program's
    // manager loads it when it is made and saves it when it goes.
    bool loadFavorites();
    bool saveFavorites();

    // Brings the index in step with the preset locations (nothing while indexing is off) and
    // announces "PresetsRefreshed".
    void refresh(bool full);

    // "Presets" "Re-Index Presets": refresh (not full); "Update Plug-In List": asks the receivers
    // of "RescanPlugIns" on "Quorix.PlugIns" for the plug-ins to update and names up to six of
    // them; "Reset Blocklist": on yes, "ResetBlacklist" on "Quorix.PlugIns"; "Remove Plug-In
    // Settings": on yes the marker file "remove-plugin-settings-marker" in the application
    // folder and a restart request, on no the marker goes. A check-only message is answered at
    // once.
    bool interpretCommand(const CommandMsg& message) override;

    // A search over the index for terms in a category.
    PresetSearcher createSearcher(const String& terms, const String& category);

    // A preset file was written / deleted: the index follows (while on) and the change is
    // announced ("PresetCreated", and "FileCreated" on "Quorix.FileSystem" for a file url;
    // "PresetRemoved").
    void presetCreated(const IUrl& url, IPreset* preset);
    void presetRemoved(const IUrl& url, IPreset* preset);

private:
    IPresetFileRegistry& registry;
    SortFolderListCollection subFolderLists;
    SortFolderListCollection favorites{&PresetFavoritesList::metaClass};
    bool keepsFavoritesFile = false;
    std::mutex lock;
    PresetIndex index;
    bool indexingEnabled = false;
    SignalSource signals{"Quorix.PresetManager"};
    bool signalsSuppressed = false;
    AutoPtr<IObserver> requestRelay;  // hands the worker's lists to their observers
    PresetWorker worker;              // declared last: it goes first, with its running job

    IPreset* openWithHandler(IPresetHandler& handler, const IUrl& url);
    bool finishMove(IPreset* preset, const Url& newUrl, const Url& oldUrl, const String* subFolder);
    void moveFolderContents(IAttributeList& metaInfo, const String& oldPath, const String& newPath, bool intoParent);
    SortFolderList& subFolderList(IAttributeList& metaInfo);
    PresetFavoritesList* findFavoritesList(IAttributeList& metaInfo, bool create);
    PresetFavoriteItem* findFavorite(IPreset* preset, bool create);
    void signalFavoritesChanged(IAttributeList& metaInfo, const String& path);
    void signalSubFolder(const char* id, IAttributeList& metaInfo, const String& path);
};

}  // namespace Quorix
