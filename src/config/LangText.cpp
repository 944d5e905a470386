// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/LangText.h"

#include "config/LanguageIds.h"

#include <map>
#include <memory>
#include <mutex>

namespace fs = std::filesystem;

namespace {

/// The process-wide catalog and the switch hooks. The catalog has its own lock; this one only
/// guards which catalog is in use and the hook lists.
struct TLanguageState {
    // Held only while the members below are read or replaced; Catalog() releases it before the
    // catalog's own lock is taken, so the two locks are never nested.
    std::mutex Lock;
    // Shared so that a caller still using a catalog that SetLanguageFolder has just replaced keeps
    // it alive until its call returns.
    std::shared_ptr<TLanguageCatalog> Catalog;
    std::function<void(const std::string&)> Store;
    // Ordered by id, so SwitchLanguage calls the handlers in the order they were added.
    std::map<int, std::function<void()>> Handlers;
    // Ids start at 1 and only grow, so an id that has been removed is not handed out again.
    int NextHandlerId = 1;
};

TLanguageState& State() {
    static TLanguageState state;
    return state;
}

// Creates the catalog for the default folder on first use; the caller gets a shared reference and
// does its lookup after this lock is released.
std::shared_ptr<TLanguageCatalog> Catalog() {
    TLanguageState& state = State();
    std::lock_guard lock(state.Lock);
    if (!state.Catalog) {
        state.Catalog = std::make_shared<TLanguageCatalog>(DefaultLanguageFolder());
    }
    return state.Catalog;
}

} // namespace

std::string GetLangText(const std::string& Section, const std::string& Key,
                        const std::string& Default) {
    return Catalog()
        ->Text(QString::fromStdString(Section), QString::fromStdString(Key),
               QString::fromStdString(Default))
        .toStdString();
}

QString GetLangText(const QString& Section, const QString& Key, const QString& Default) {
    return Catalog()->Text(Section, Key, Default);
}

void SetLanguage(const std::string& BaseName) {
    Catalog()->SetLanguage(BaseName);
}

std::string DetectLanguage() {
    return Catalog()->DetectLanguage(UserLanguageId());
}

std::vector<TLanguageEntry> ListLanguages() {
    return Catalog()->ListLanguages();
}

void SwitchLanguage(const std::string& BaseName) {
    // Copies of the hooks are taken under the lock, so a handler added or removed while the switch
    // runs does not disturb the loop below.
    std::function<void(const std::string&)> store;
    std::vector<std::function<void()>> handlers;
    {
        TLanguageState& state = State();
        std::lock_guard lock(state.Lock);
        store = state.Store;
        for (const auto& [id, handler] : state.Handlers) {
            handlers.push_back(handler);
        }
    }
    // The store runs first, so the new name is already saved by the time the handlers run.
    if (store) {
        store(BaseName);
    }
    SetLanguage(BaseName);
    // Handlers run without any lock held: they look texts up and may register others.
    for (const auto& handler : handlers) {
        handler();
    }
}

void SetLanguageStore(std::function<void(const std::string& BaseName)> Store) {
    TLanguageState& state = State();
    std::lock_guard lock(state.Lock);
    state.Store = std::move(Store);
}

int AddLanguageChangedHandler(std::function<void()> Handler) {
    TLanguageState& state = State();
    std::lock_guard lock(state.Lock);
    const int id = state.NextHandlerId++;
    state.Handlers.emplace(id, std::move(Handler));
    return id;
}

void RemoveLanguageChangedHandler(int Id) {
    TLanguageState& state = State();
    std::lock_guard lock(state.Lock);
    state.Handlers.erase(Id);
}

int GetLangCharset() {
    return Catalog()->Charset();
}

std::string GetLangFontName() {
    return Catalog()->FontName();
}

int GetLangFontSize() {
    return Catalog()->FontSize();
}

fs::path CurrentLanguagePath() {
    return Catalog()->CurrentPath();
}

fs::path DefaultLanguageFolder() {
    std::error_code error;
    // This link names the running program, e.g. /usr/bin/tarnwick; its parent folder is then
    // checked for a "Languages" subfolder.
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    const fs::path programFolder = error ? fs::current_path(error) : program.parent_path();
    const fs::path beside = programFolder / "Languages";
    if (fs::is_directory(beside, error)) {
        return beside;
    }
    // For /usr/bin/tarnwick without /usr/bin/Languages this gives /usr/share/tarnwick/Languages;
    // lexically_normal drops any "." or ".." parts.
    return (programFolder.parent_path() / "share" / "tarnwick" / "Languages").lexically_normal();
}

fs::path LanguageFolder() {
    return Catalog()->Folder();
}

void SetLanguageFolder(const fs::path& Folder) {
    TLanguageState& state = State();
    // Built before the lock is taken; the new catalog has no current path, so texts come from
    // English.ini until SetLanguage is called again.
    auto catalog =
        std::make_shared<TLanguageCatalog>(Folder.empty() ? DefaultLanguageFolder() : Folder);
    std::lock_guard lock(state.Lock);
    state.Catalog = std::move(catalog);
}
