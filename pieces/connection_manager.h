// Connectors: small bars drawn between neighbouring tiles that carry the same number.
#pragma once

#include <vector>

#include "board/board_parts.h"
#include "engine/object.h"

namespace ambrel {

class Hex;
class HexGridManager;

class ConnectionController : public eng::Component {
public:
    int numberInstanceId1 = 0;
    int numberInstanceId2 = 0;
};

// Serves two kinds of tiles: those on the board, and the group still waiting to be placed.
// GroupSpawner asks for the waiting group's connectors as it adopts the group.
class ConnectionManager : public eng::Component, public TileConnectors {
public:
    // A tile numbered 3 takes element 2.
    std::vector<const eng::Template*> connectionsPref;  // set in the scene, number - 1
    HexGridManager* hexGridManager = nullptr;           // set in the scene

    void MakeConnections() override;
    void RemoveConnection(int instanceId) override;
    void MakeNextHexGroupConnection(eng::GameObject* group) override;
    // Called by HexGroup when its glide ends, because from then on each tile flies to its own
    // target.
    void RemoveNextHexGroupConnection(eng::GameObject* group);
    // This is the live list, so don't keep iterators into it across calls that add or remove
    // connectors.
    const std::vector<eng::ObjRef>& Connections() const { return connections; }

private:
    void ClearConnections();
    void CreateConnection(eng::GameObject* tile1, eng::GameObject* tile2, float eulerAnglesZ, int sortingOrder);
    eng::Routine CreateHexGroup3Connection(eng::Ref<Hex> t0, eng::Ref<Hex> t1, eng::Ref<Hex> t2);
    eng::Routine CreateHexGroup4Connection(eng::Ref<Hex> t0, eng::Ref<Hex> t1, eng::Ref<Hex> t2, eng::Ref<Hex> t3);

    std::vector<eng::ObjRef> connections;
};

}  // namespace ambrel
