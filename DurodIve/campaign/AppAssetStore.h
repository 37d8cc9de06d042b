// AppAssetStore: the catalogue of assets (tokens, maps, handouts) read from
// the asset folders. Starts empty. GUI thread.
#pragma once

class AppAssetStore
{
  public:
    AppAssetStore() = default;
};
