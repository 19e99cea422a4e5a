#!/usr/bin/env bash
# Renders the pictures of the level map's track cards (each level's first intro shot) and of
# the garage's car frames (each car alone in the showroom) into content/levels/thumbs/NN.png
# and content/cars/frames/<car>.png. Run it again when a level or a car changes its look.
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${VANTOR_BIN:-build/vantor}"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
for f in content/levels/[0-9][0-9].json; do
    n=$(basename "$f" .json)
    "$bin" --level "$((10#$n))" --screenshot "content/levels/thumbs/$n.png" --screenshot-frame 40 --window 384x216 \
        --data-dir "$tmp/data" >/dev/null 2>&1
    echo "content/levels/thumbs/$n.png"
done
for id in $(python3 -c "import json;print(' '.join(c['id'] for c in json.load(open('content/cars/catalogue.json'))['cars']))"); do
    rm -rf "$tmp/data"
    "$bin" --front-end-screen car-picture --car "$id" --startup-hold 0 --window 208x128 \
        --screenshot "content/cars/frames/$id.png" --data-dir "$tmp/data" >/dev/null 2>&1
    echo "content/cars/frames/$id.png"
done
