// Sort folder lists: path forms, removing and moving folders (a move onto or below itself is
// refused, where it would loop for ever), loading named lists, and the collection of lists.
#include "quorix/object/attributequeue.h"
#include "quorix/object/attributes.h"
#include "quorix/object/storage.h"
#include "quorix/presets/pluginfo/sortfolderlist.h"

#include "test_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

// Checks the two string rules for folder paths, then the list operations built on such paths, then
// collections that find lists by name. In the table tests a list is filled, changed by one call
// and compared in order, so the tables fix the order of the result as well as its content. A
// folder and its sub-folders are separate entries, told apart by text: "a/b" belongs to "a", while
// "ab" does not. Two loading tests pass objects through an Attributes queue and check what becomes
// of them.
std::vector<std::string> entriesOf(const StringList& list) {
    std::vector<std::string> result;
    for (int32 i = 0; i < list.count(); ++i)
        result.push_back(toUTF8(list.at(i)));
    return result;
}

// Uses add and not addOnce, so duplicates in a table reach the list as written.
AutoPtr<SortFolderList> listOf(const std::vector<std::string>& entries) {
    auto list = adopt(new SortFolderList);
    for (const std::string& entry : entries)
        list->add(text(entry.c_str()));
    return list;
}

TEST(SortFolderPaths, NormalizeAndParentPath) {
    struct Case {
        const char* path;
        const char* normalized;
        const char* parent;
    };
    // The parent is cut from the path as given and normalised afterwards: "//a//b" is cut before
    // its last slash to "//a/", which becomes "a/". Cutting the normalised "a/b" would give "a". A
    // closing slash counts as the last one, so "a/" has the parent "a"; a path without a slash has
    // none.
    const Case cases[] = {
        {"//a///b/", "a/b/", "a/b"},  {"a/b/c", "a/b/c", "a/b"}, {"a", "a", ""},  {"/a", "a", ""},
        {"", "", ""},                 {"/", "", ""},             {"a/", "a/", "a"}, {"//a//b", "a/b", "a/"},
        {"Synths//Pads", "Synths/Pads", "Synths/"},                {"\xc3\x9c/b", "\xc3\x9c/b", "\xc3\x9c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(toUTF8(SortFolderList::normalizePath(text(c.path))), c.normalized);
        EXPECT_EQ(toUTF8(SortFolderList::getParentPath(text(c.path))), c.parent);
    }
}

TEST(SortFolderList, RemoveFolderTakesItsSubFoldersAndNothingElse) {
    struct Case {
        std::vector<std::string> before;
        const char* path;
        std::vector<std::string> after;
    };
    // Letter case counts, so "A/b" stays when "a" goes, and so does "a\x01", which begins with "a"
    // but has no slash after it. The removed folder's duplicates go too, and the entries left keep
    // their order.
    const Case cases[] = {
        {{"a", "a/b", "a/b/c", "ab"}, "a", {"ab"}},
        {{"a/b", "a", "x", "a/c"}, "a", {"x"}},
        {{"a", "A/b", "a/b"}, "a", {"A/b"}},
        {{"a\x01", "a/b", "a"}, "a", {"a\x01"}},
        {{"x", "y"}, "a", {"x", "y"}},
        {{"a/b", "a/b", "a/c", "a/b/x", "a/b/x"}, "a/b", {"a/c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto list = listOf(c.before);
        list->removeFolder(text(c.path));
        EXPECT_EQ(entriesOf(*list), c.after);
    }
}

TEST(SortFolderList, MoveFolderCarriesSubFoldersAlongAndMerges) {
    struct Case {
        std::vector<std::string> before;
        const char* from;
        const char* to;
        std::vector<std::string> after;
    };
    // Entries outside the folder keep their order; the target and the carried sub-folders come
    // behind them unless already present. With "a", "a/b", "ab", a move to "x" leaves "ab" first,
    // then "x" and "x/b". The target is made even if "a" itself, or anything below it, is not in
    // the list.
    const Case cases[] = {
        {{"a", "a/b", "ab"}, "a", "x", {"ab", "x", "x/b"}},
        {{"a", "a/b", "a/b/c"}, "a", "x/y", {"x/y", "x/y/b", "x/y/b/c"}},
        {{"a", "a/b", "x", "x/b"}, "a", "x", {"x", "x/b"}},
        {{"a/b"}, "a", "x", {"x", "x/b"}},
        {{"x/a", "x/a/b"}, "x/a", "a", {"a", "a/b"}},
        {{"ab", "ab/c"}, "a", "z", {"ab", "ab/c", "z"}},
        {{"a", "a", "a/b", "a/b"}, "a", "x", {"x", "x/b"}},
        // Paths that differ only in a control character are two folders.
        {{"a", "a/b", "x/b\x01"}, "a", "x", {"x/b\x01", "x", "x/b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        auto list = listOf(c.before);
        EXPECT_EQ(list->moveFolder(text(c.from), text(c.to)), SortFolderList::MoveResult::kMoved);
        EXPECT_EQ(entriesOf(*list), c.after);
    }
}

TEST(SortFolderList, MovingAFolderOntoOrBelowItselfIsRefusedAndChangesNothing) {
    struct Case {
        const char* from;
        const char* to;
        SortFolderList::MoveResult result;
    };
    // The target lies below the source when it continues it with a slash, at whatever depth: "a"
    // to "a/x/y" is refused though "a/x" does not exist.
    const Case cases[] = {
        {"a", "a", SortFolderList::MoveResult::kOntoItself},
        {"a", "a/b", SortFolderList::MoveResult::kBelowItself},
        {"a", "a/x/y", SortFolderList::MoveResult::kBelowItself},
        {"a/b", "a/b/b", SortFolderList::MoveResult::kBelowItself},
        {"", "", SortFolderList::MoveResult::kOntoItself},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        auto list = listOf({"a", "a/b", "a/b/c", "ab"});
        EXPECT_EQ(list->moveFolder(text(c.from), text(c.to)), c.result);
        EXPECT_EQ(entriesOf(*list), (std::vector<std::string>{"a", "a/b", "a/b/c", "ab"}));
    }
    // A sibling whose name begins with the folder's name is no sub-folder.
    auto list = listOf({"a", "a/b"});
    EXPECT_EQ(list->moveFolder(text("a"), text("ab")), SortFolderList::MoveResult::kMoved);
    EXPECT_EQ(entriesOf(*list), (std::vector<std::string>{"ab", "ab/b"}));
}

TEST(SortFolderList, AddingKeepsEntriesUniqueWithLetterCaseCounting) {
    SortFolderList list;
    list.addOnce(text("A"));
    list.addOnce(text("a"));
    list.addOnce(text("A"));
    EXPECT_EQ(entriesOf(list), (std::vector<std::string>{"A", "a"}));
}

TEST(SortFolderList, LoadNamedNormalizesEntriesAndKeepsDuplicates) {
    Attributes attributes;
    attributes.setString("name", text("Synth"));
    for (const char* entry : {"/Synths//Pads", "Synths/Pads", "Leads"}) {
        auto boxed = adopt(new Boxed::String(text(entry)));
        // The queue needs a reference of its own here, as boxed is released at the end of each
        // pass.
        attributes.queueObject(CString(), boxed.get(), Attributes::kShare);
    }
    Storage storage(&attributes);
    SortFolderList list;
    EXPECT_TRUE(list.loadNamed(storage, "name"));
    EXPECT_EQ(toUTF8(list.getName()), "Synth");
    EXPECT_EQ(entriesOf(list), (std::vector<std::string>{"Synths/Pads", "Synths/Pads", "Leads"}));
    // The queued objects themselves keep their text.
    auto iterator = adopt(attributes.newQueueIterator(CString(), &Boxed::String::metaClass));
    ASSERT_NE(iterator, nullptr);
    auto* first = dynamic_cast<Boxed::String*>(iterator->next());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(toUTF8(first->getText()), "/Synths//Pads");
}

TEST(SortFolderList, CloneCopiesEntriesAndName) {
    auto list = listOf({"a", "b/c"});
    list->setName(text("Cat"));
    auto copy = adopt(static_cast<SortFolderList*>(list->clone()));
    list->add(text("later"));
    EXPECT_EQ(toUTF8(copy->getName()), "Cat");
    EXPECT_EQ(entriesOf(*copy), (std::vector<std::string>{"a", "b/c"}));
    EXPECT_TRUE(copy->isClass(&SortFolderList::metaClass));
}

// A list class of its own, as the owners of collections use.
class NamedFolderList : public SortFolderList {
public:
    // Gives the class a metaClass of its own, which a collection needs to make lists of this class
    // and which isClass compares.
    DECLARE_CLASS(NamedFolderList, SortFolderList)
};
DEFINE_CLASS(NamedFolderList, SortFolderList)

TEST(SortFolderListCollection, GetListFindsByExactNameAndMakesOnDemand) {
    SortFolderListCollection collection;
    EXPECT_EQ(collection.getList(text("Synth"), false), nullptr);
    SortFolderList* synth = collection.getList(text("Synth"), true);
    ASSERT_NE(synth, nullptr);
    EXPECT_EQ(toUTF8(synth->getName()), "Synth");
    EXPECT_EQ(synth->count(), 0);
    EXPECT_EQ(collection.getList(text("Synth"), false), synth);
    // Letter case counts in names, so this makes a second list. The count of two below also shows
    // that the first lookup, with false, made none.
    SortFolderList* lower = collection.getList(text("synth"), true);
    EXPECT_NE(lower, synth);
    EXPECT_EQ(collection.getLists().size(), 2u);
    EXPECT_TRUE(synth->isClass(&SortFolderList::metaClass));

    SortFolderListCollection own(&NamedFolderList::metaClass);
    EXPECT_TRUE(own.getList(text("x"), true)->isClass(&NamedFolderList::metaClass));
    // A class that makes no sort folder list gives none.
    SortFolderListCollection wrong(&Boxed::String::metaClass);
    EXPECT_EQ(wrong.getList(text("x"), true), nullptr);
    // Nothing may be kept of the failed attempt, or later calls would meet an entry that is no
    // sort folder list.
    EXPECT_TRUE(wrong.getLists().empty());
}

TEST(SortFolderListCollection, CopyClonesTheListsAndRemoveAllEmptiesThem) {
    SortFolderListCollection collection(&NamedFolderList::metaClass);
    collection.getList(text("A"), true)->add(text("one"));
    SortFolderListCollection copy(collection);
    // Goes into the original alone; the copy must still hold just "one".
    collection.getList(text("A"), false)->add(text("two"));
    ASSERT_NE(copy.getList(text("A"), false), nullptr);
    EXPECT_EQ(entriesOf(*copy.getList(text("A"), false)), std::vector<std::string>{"one"});
    // The copy also takes over the class for lists made on demand.
    EXPECT_TRUE(copy.getList(text("B"), true)->isClass(&NamedFolderList::metaClass));
    collection.removeAll();
    EXPECT_TRUE(collection.getLists().empty());
    EXPECT_EQ(collection.getList(text("A"), false), nullptr);
}

TEST(SortFolderListCollection, LoadListsTakesTheSortFolderListsOfTheQueueOnly) {
    Attributes attributes;
    auto first = listOf({"a"});
    first->setName(text("First"));
    auto other = adopt(new Boxed::String(text("not a list")));
    auto second = listOf({"b"});
    second->setName(text("Second"));
    attributes.queueObject(CString(), first.get(), Attributes::kShare);
    attributes.queueObject(CString(), other.get(), Attributes::kShare);
    attributes.queueObject(CString(), second.get(), Attributes::kShare);
    SortFolderListCollection collection;
    EXPECT_TRUE(collection.loadLists(attributes));
    ASSERT_EQ(collection.getLists().size(), 2u);
    // The same object, not a clone: the collection takes the queued list itself.
    EXPECT_EQ(collection.getList(text("First"), false), first.get());
    EXPECT_EQ(collection.getList(text("Second"), false), second.get());
    // The test's own reference is the only one left, so the queue has let go of the object that
    // was passed over.
    EXPECT_EQ(other->getRetainCount(), 1u);
}

}  // namespace
