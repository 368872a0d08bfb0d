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
        retain();
        return int32(release());
    }
};

tresult Context::queryInterface(const UID& iid, void** object) {
    return Unknown::queryInterface(iid, object);
}

class WorkspaceTest : public ::testing::Test {
protected:
    WorkspaceTest() {
        manager->removeDeclaredWorkspaces();
        manager->declareWorkspace("Panel");
        manager->declareWorkspace("Editor");
    }
    ~WorkspaceTest() override { manager->removeDeclaredWorkspaces(); }

    IWorkspaceManager* manager = GetWorkspaceManager();
    AutoPtr<Context> context = adopt(new Context);
};

TEST_F(WorkspaceTest, OnlyDeclaredNamesOpen) {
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
    EXPECT_EQ(context->references(), 2);
    EXPECT_EQ(instance->getWorkspaceName(), CString("Panel"));
    EXPECT_EQ(manager->countOpenInstances(), 1);

    EXPECT_TRUE(manager->closeInstance(instance.get()));
    EXPECT_FALSE(instance->isOpen());
    EXPECT_EQ(instance->getContext(), nullptr);
    EXPECT_EQ(context->references(), 1) << "released at the close";
    EXPECT_FALSE(manager->closeInstance(instance.get())) << "a second close";
    EXPECT_EQ(manager->countOpenInstances(), 0);
    instance->activate();
    EXPECT_FALSE(instance->isActive()) << "a closed instance is never active";
}

TEST_F(WorkspaceTest, OneInstanceIsActivePerWorkspace) {
    AutoPtr<IWorkspaceInstance> first = adopt(manager->openInstance("Panel", context.get()));
    AutoPtr<IWorkspaceInstance> second = adopt(manager->openInstance("Panel", nullptr));
    AutoPtr<IWorkspaceInstance> editor = adopt(manager->openInstance("Editor", nullptr));
    ASSERT_TRUE(first && second && editor);
    EXPECT_EQ(manager->getActiveInstance("Panel"), nullptr);

    first->activate();
    editor->activate();
    EXPECT_EQ(manager->getActiveInstance("Panel"), first.get());
    second->activate();
    EXPECT_EQ(manager->getActiveInstance("Panel"), second.get());
    EXPECT_FALSE(first->isActive());
    EXPECT_TRUE(editor->isActive()) << "another workspace keeps its own";

    EXPECT_TRUE(manager->closeInstance(second.get()));
    EXPECT_EQ(manager->getActiveInstance("Panel"), nullptr) << "the active one went";
    for (auto* instance : {first.get(), editor.get()})
        EXPECT_TRUE(manager->closeInstance(instance));
}

TEST_F(WorkspaceTest, AnOpenInstanceOutlivesTheDeclarations) {
    AutoPtr<IWorkspaceInstance> instance = adopt(manager->openInstance("Panel", context.get()));
    ASSERT_NE(instance, nullptr);
    manager->removeDeclaredWorkspaces();
    EXPECT_FALSE(manager->isWorkspaceDeclared("Panel"));
    EXPECT_EQ(manager->openInstance("Panel", nullptr), nullptr);
    EXPECT_TRUE(instance->isOpen());
    EXPECT_TRUE(manager->closeInstance(instance.get()));
    EXPECT_EQ(context->references(), 1);
}

}  // namespace workspace_test
