#pragma once

class AAX_ITransport;

// A node field of the render record. The only kind this layer carries is the transport node.
class AAX_IMIDINode {
public:
  virtual ~AAX_IMIDINode() = default;
  // The host's transport; null for nodes that carry none.
  // [audio thread]
  virtual AAX_ITransport* GetTransport() = 0;
};
