// Workspace instances: only declared workspaces open, the context is held while open, one
// instance is active per workspace, and an instance closes exactly once.
#include "quorix/gui/workspace.h"
#include "quorix/autoptr.h"

#include <gtest/gtest.h>

using namespace Quorix;

namespace workspace_test {

// A context that counts its references.
class Context : public Unknown {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
    int32 references() {
        // The count is read by taking one reference and dropping it again: release() returns what
        // is left, so with one holder it goes 1, 2, 1 and the result is 1. The cast to a signed
        // type lets the tests compare it with plain int literals.
        retain();
        return int32(release());
    }
};

// Context adds no interface of its own, so every query gets the base class's answer.
tresult Context::queryInterface(const UID& iid, void** object) {
    return Unknown::queryInterface(iid, object);
}

class WorkspaceTest : public ::testing::Test {
protected:
    WorkspaceTest() {
        // Member initialisers run before this body, so manager is already set. Clearing first
        // means a test starts from exactly the two names declared below, whatever was declared
        // earlier.
        manager->removeDeclaredWorkspaces();
        manager->declareWorkspace("Panel");
        manager->declareWorkspace("Editor");
    }
    // This removes declarations only and closes no instance, so each test has to close what it
    // opened; a leftover would upset the tests that expect a count of 0 open instances.
    ~WorkspaceTest() override { manager->removeDeclaredWorkspaces(); }

    IWorkspaceManager* manager = GetWorkspaceManager();
    // adopt takes over the reference that new created instead of adding one, so a test starts with
    // a count of 1.
    AutoPtr<Context> context = adopt(new Context);
};

TEST_F(WorkspaceTest, OnlyDeclaredNamesOpen) {
    // The last name differs from the declared "Panel" only in case, so names are matched
    // case-sensitively.
    for (const char* name : {"Unknown", "", "panel"}) {
        EXPECT_EQ(manager->openInstance(name, context.get()), nullptr) << name;
    }
    EXPECT_FALSE(manager->declareWorkspace(""));
    EXPECT_EQ(manager->countOpenInstances(), 0);
    EXPECT_EQ(context->references(), 1) << "a refused open keeps nothing";
}

TEST_F(WorkspaceTest, TheContextIsHeldWhileOpenAndTheInstanceClosesOnce) {
    AutoPtr<IWorkspaceInstance> instance = adopt(manager->openInstance("Panel", context.get()));
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->isOpen());
    EXPECT_EQ(instance->getContext(), context.get());
    // One reference is the fixture's and the other is the open instance's.
    EXPECT_EQ(context->references(), 2);
    EXPECT_EQ(instance->getWorkspaceName(), CString("Panel"));
    EXPECT_EQ(manager->countOpenInstances(), 1);

    // The test's own pointer keeps the instance object alive past the close, so its state can
    // still be queried below.
    EXPECT_TRUE(manager->closeInstance(instance.get()));
    EXPECT_FALSE(instance->isOpen());
    EXPECT_EQ(instance->getContext(), nullptr);
    EXPECT_EQ(context->references(), 1) << "released at the close";
    EXPECT_FALSE(manager->closeInstance(instance.get())) << "a second close";
    EXPECT_EQ(manager->countOpenInstances(), 0);
    // Activating after the close is allowed and simply has no effect.
    instance->activate();
    EXPECT_FALSE(instance->isActive()) << "a closed instance is never active";
}

TEST_F(WorkspaceTest, OneInstanceIsActivePerWorkspace) {
    AutoPtr<IWorkspaceInstance> first = adopt(manager->openInstance("Panel", context.get()));
    // A null context is accepted, and a workspace may have several instances open at once.
    AutoPtr<IWorkspaceInstance> second = adopt(manager->openInstance("Panel", nullptr));
    AutoPtr<IWorkspaceInstance> editor = adopt(manager->openInstance("Editor", nullptr));
    ASSERT_TRUE(first && second && editor);
    // Opening does not activate: a workspace has no active instance until activate() is called.
    EXPECT_EQ(manager->getActiveInstance("Panel"), nullptr);

    first->activate();
    editor->activate();
    EXPECT_EQ(manager->getActiveInstance("Panel"), first.get());
    second->activate();
    EXPECT_EQ(manager->getActiveInstance("Panel"), second.get());
    EXPECT_FALSE(first->isActive());
    EXPECT_TRUE(editor->isActive()) << "another workspace keeps its own";

    EXPECT_TRUE(manager->closeInstance(second.get()));
    // The remaining open instance, first, is not promoted in its place.
    EXPECT_EQ(manager->getActiveInstance("Panel"), nullptr) << "the active one went";
    for (auto* instance : {first.get(), editor.get()})
        EXPECT_TRUE(manager->closeInstance(instance));
}

TEST_F(WorkspaceTest, AnOpenInstanceOutlivesTheDeclarations) {
    AutoPtr<IWorkspaceInstance> instance = adopt(manager->openInstance("Panel", context.get()));
    ASSERT_NE(instance, nullptr);
    manager->removeDeclaredWorkspaces();
    EXPECT_FALSE(manager->isWorkspaceDeclared("Panel"));
    // Removing the declarations blocks new instances even while an older one of the same name is
    // still open.
    EXPECT_EQ(manager->openInstance("Panel", nullptr), nullptr);
    EXPECT_TRUE(instance->isOpen());
    EXPECT_TRUE(manager->closeInstance(instance.get()));
    EXPECT_EQ(context->references(), 1);
}

// An instance is found by its workspace and context while open, and shows the perspective
// last selected by name.
TEST_F(WorkspaceTest, AnInstanceIsFoundByItsContextAndShowsThePerspectiveSelected) {
    auto finder = queryInterfacePtr<IWorkspaceFinder>(manager);
    ASSERT_NE(finder, nullptr);
    AutoPtr<Context> other = adopt(new Context);
    AutoPtr<IWorkspaceInstance> panel = adopt(manager->openInstance("Panel", context.get()));
    AutoPtr<IWorkspaceInstance> second = adopt(manager->openInstance("Panel", other.get()));
    AutoPtr<IWorkspaceInstance> editor = adopt(manager->openInstance("Editor", context.get()));
    ASSERT_TRUE(panel && second && editor);
    EXPECT_EQ(finder->findInstance("Panel", context.get()), panel.get());
    EXPECT_EQ(finder->findInstance("Panel", other.get()), second.get());
    EXPECT_EQ(finder->findInstance("Editor", context.get()), editor.get());
    // The lookup needs both parts to match: this context is open, but only in "Panel".
    EXPECT_EQ(finder->findInstance("Editor", other.get()), nullptr);
    EXPECT_EQ(finder->findInstance("Unknown", context.get()), nullptr);

    auto perspective = queryInterfacePtr<IWorkspacePerspective>(panel.get());
    ASSERT_NE(perspective, nullptr);
    MutableCString shown;
    perspective->getCurrentPerspective(shown);
    EXPECT_TRUE(shown.isEmpty()) << "none before one is selected";
    // The rows run in order on one instance, so each depends on the one before: the empty name is
    // refused and leaves "Main" showing from the first row.
    struct Case {
        const char* name;
        bool selected;
        const char* shown;
    } cases[] = {{"Main", true, "Main"}, {"", false, "Main"}, {"Performance", true, "Performance"}};
    for (const Case& c : cases) {
        EXPECT_EQ(perspective->selectPerspective(c.name), c.selected) << c.name;
        perspective->getCurrentPerspective(shown);
        EXPECT_EQ(shown, CString(c.shown)) << c.name;
    }
    // This instance shares the workspace "Panel" but had nothing selected, so the selections above
    // must not show here.
    MutableCString secondShown;
    queryInterfacePtr<IWorkspacePerspective>(second.get())->getCurrentPerspective(secondShown);
    EXPECT_TRUE(secondShown.isEmpty()) << "each instance shows its own";

    EXPECT_TRUE(manager->closeInstance(panel.get()));
    EXPECT_EQ(finder->findInstance("Panel", context.get()), nullptr) << "closed";
    EXPECT_FALSE(perspective->selectPerspective("Main")) << "a closed instance shows nothing";
    for (auto* instance : {second.get(), editor.get()})
        EXPECT_TRUE(manager->closeInstance(instance));
}

}  // namespace workspace_test
