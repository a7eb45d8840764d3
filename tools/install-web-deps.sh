#!/usr/bin/env bash
# Installs what the browser build needs (emscripten, chromium, node and npm for the play test)
# and builds the libraries the engine links for WebAssembly from Debian's own source packages
# into build/web-deps/prefix. Once done it writes a stamp; a second run only checks the packages.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
deps=$root/build/web-deps
prefix=$deps/prefix
# Bump when the recipe below changes, so existing trees rebuild.
recipe=2
stamp=$deps/stamp

packages=(emscripten nodejs chromium dpkg-dev cmake ninja-build pkg-config libglm-dev nlohmann-json3-dev
  fonts-dejavu-core python3 python3-fonttools brotli)
# A Node.js from elsewhere brings its own npm and conflicts with Debian's.
command -v npm >/dev/null || packages+=(npm)
./tools/install-packages.sh "${packages[@]}"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$recipe" ]; then exit 0; fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-web-deps: need root or sudo to enable source packages" >&2; exit 1; }
  as_root=(sudo)
fi

# Source packages come from the same archives the machine already installs from: each binary
# entry gets a source twin, in a file of its own that a later run replaces.
src_list=/etc/apt/sources.list.d/runner-web-src
if ! apt-get source --print-uris -qq libstb >/dev/null 2>&1; then
  tmp=$(mktemp)
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] && [ "$f" != "$src_list.sources" ] || continue
    sed -e 's/^Types:.*/Types: deb-src/' "$f" >>"$tmp"
    echo >>"$tmp"
  done
  if [ -s "$tmp" ]; then "${as_root[@]}" install -m 644 "$tmp" "$src_list.sources"; fi
  : >"$tmp"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] && [ "$f" != "$src_list.list" ] || continue
    sed -n -e 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$tmp"
  done
  if [ -s "$tmp" ]; then "${as_root[@]}" install -m 644 "$tmp" "$src_list.list"; fi
  rm -f "$tmp"
  "${as_root[@]}" apt-get update -qq
fi

# Debian's emscripten finds its JavaScript modules only through NODE_PATH.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs:/usr/lib/nodejs}
export EM_CACHE=${EM_CACHE:-}
[ -n "$EM_CACHE" ] || unset EM_CACHE
jobs=${WEB_DEPS_JOBS:-4}

rm -rf "$deps"
mkdir -p "$deps/src" "$prefix/lib/pkgconfig" "$prefix/include"
cd "$deps/src"
apt-get source -qq --download-only bullet freetype libsdl2 imgui libstb >/dev/null
for dsc in *.dsc; do dpkg-source -x --no-check "$dsc" >/dev/null; done
srcdir() { find "$deps/src" -maxdepth 1 -type d -name "$1-*" | head -1; }

configure() {  # configure SOURCE BUILD ARGS...
  local source=$1 build=$2
  shift 2
  emcmake cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$build.log" 2>&1 || { tail -40 "$build.log" >&2; exit 1; }
}

echo "web-deps: bullet"
bullet=$(srcdir bullet)
configure "$bullet" "$deps/build-bullet" -DBUILD_BULLET2_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_BULLET3=OFF \
  -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_UNIT_TESTS=OFF -DUSE_DOUBLE_PRECISION=OFF \
  -DUSE_GRAPHICAL_BENCHMARK=OFF -DBUILD_PYBULLET=OFF -DINSTALL_LIBS=ON
# The engine uses collision detection only: two of Bullet's libraries.
cmake --build "$deps/build-bullet" -j "$jobs" --target BulletCollision LinearMath >>"$deps/build-bullet.log"
cp "$deps/build-bullet/src/BulletCollision/libBulletCollision.a" "$deps/build-bullet/src/LinearMath/libLinearMath.a" \
  "$prefix/lib/"
mkdir -p "$prefix/include/bullet"
(cd "$bullet/src" && find btBulletCollisionCommon.h btBulletDynamicsCommon.h BulletCollision LinearMath \
  -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)
cat >"$prefix/lib/pkgconfig/bullet.pc" <<PC
prefix=$prefix
Name: bullet
Description: Bullet collision detection (BulletCollision and LinearMath, for WebAssembly)
Version: 3.24
Libs: -L\${prefix}/lib -lBulletCollision -lLinearMath
Cflags: -I\${prefix}/include/bullet
PC

echo "web-deps: freetype"
configure "$(srcdir freetype)" "$deps/build-freetype" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
cmake --build "$deps/build-freetype" -j "$jobs" --target install >>"$deps/build-freetype.log"

echo "web-deps: SDL2"
# SDL's own configure checks its build machine one test program at a time, each a whole
# emscripten link (minutes on two cores); SDL ships the answers for the browser in
# SDL_config_emscripten.h, which its SDL_config.h picks. So its sources for the browser are
# compiled as they are: the browser's drivers, the generic threads (threads are off), dummy
# haptics and sensors.
sdl=$(srcdir libsdl2)
sdl_version=${sdl##*/libsdl2-}
mkdir -p "$deps/build-sdl2" "$prefix/include/SDL2"
(cd "$sdl/src" && ls ./*.c atomic/*.c audio/*.c audio/{disk,dummy,emscripten}/*.c cpuinfo/*.c dynapi/*.c \
  events/*.c file/*.c filesystem/emscripten/*.c haptic/*.c haptic/dummy/*.c hidapi/SDL_hidapi.c joystick/*.c \
  joystick/{emscripten,virtual}/*.c libm/*.c loadso/dlopen/*.c locale/*.c locale/emscripten/*.c misc/*.c \
  misc/emscripten/*.c power/*.c power/emscripten/*.c render/*.c render/{opengles2,software}/*.c sensor/*.c \
  sensor/dummy/*.c stdlib/*.c thread/*.c thread/generic/*.c timer/*.c timer/unix/*.c video/*.c \
  video/{emscripten,yuv2rgb}/*.c) >"$deps/build-sdl2/sources"
export sdl
sed 's|^\./||' "$deps/build-sdl2/sources" | xargs -P "$jobs" -I{} sh -c \
  'emcc -O3 -DNDEBUG -I"$sdl/include" -c "$sdl/src/$1" -o "$0/$(echo "$1" | tr / _).o"' \
  "$deps/build-sdl2" {} 2>"$deps/build-sdl2.log" || { tail -40 "$deps/build-sdl2.log" >&2; exit 1; }
emar rcs "$prefix/lib/libSDL2.a" "$deps"/build-sdl2/*.o
cp "$sdl"/include/*.h "$prefix/include/SDL2/"
cat >"$prefix/lib/pkgconfig/sdl2.pc" <<PC
prefix=$prefix
Name: sdl2
Description: SDL2 for the browser (WebAssembly)
Version: ${sdl_version%%+*}
Libs: -L\${prefix}/lib -lSDL2
Cflags: -I\${prefix}/include -I\${prefix}/include/SDL2
PC

echo "web-deps: stb and Dear ImGui"
stb=$(srcdir libstb)
mkdir -p "$prefix/include/stb" "$deps/build-stb"
cp "$stb"/stb_image.h "$stb"/stb_image_write.h "$stb"/stb_rect_pack.h "$stb"/stb_truetype.h "$stb"/stb_textedit.h \
  "$prefix/include/stb/"
# Debian builds stb's implementations only into its shared library; this is the same, static.
cat >"$deps/build-stb/stb.c" <<'C'
#define STB_IMAGE_IMPLEMENTATION
#include "stb_image.h"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"
C
emcc -O2 -I"$prefix/include/stb" -c "$deps/build-stb/stb.c" -o "$deps/build-stb/stb.o"
emar rcs "$prefix/lib/libstb.a" "$deps/build-stb/stb.o"
cat >"$prefix/lib/pkgconfig/stb.pc" <<PC
prefix=$prefix
Name: stb
Description: stb_image and stb_image_write (for WebAssembly)
Version: 0.0
Libs: -L\${prefix}/lib -lstb
Cflags: -I\${prefix}/include/stb
PC

imgui=$(srcdir imgui)
mkdir -p "$prefix/include/imgui" "$deps/build-imgui"
cp "$imgui"/imgui.h "$imgui"/imconfig.h "$imgui"/imgui_internal.h "$imgui"/imstb_*.h \
  "$imgui"/misc/cpp/imgui_stdlib.h "$prefix/include/imgui/"
objs=()
for s in imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp misc/cpp/imgui_stdlib.cpp; do
  o=$deps/build-imgui/$(basename "$s" .cpp).o
  em++ -O2 -I"$imgui" -c "$imgui/$s" -o "$o"
  objs+=("$o")
done
emar rcs "$prefix/lib/libimgui.a" "${objs[@]}"
cat >"$prefix/lib/pkgconfig/imgui.pc" <<PC
prefix=$prefix
Name: imgui
Description: Dear ImGui core (for WebAssembly)
Version: 1.86
Libs: -L\${prefix}/lib -limgui
Cflags: -I\${prefix}/include/imgui
PC

# glm and nlohmann-json are headers only: Debian's, with their CMake files beside them so that
# they point into the prefix (emscripten's compiler must not see the host's /usr/include).
cp -r /usr/include/glm /usr/include/nlohmann "$prefix/include/"
mkdir -p "$prefix/share/cmake"
cp -r /usr/share/cmake/glm /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"

# GLES and EGL are emscripten's own (linked by its -s flags): empty files satisfy pkg-config.
for pc in glesv2 egl; do
  printf 'Name: %s\nDescription: provided by emscripten\nVersion: 3.0\nLibs:\nCflags:\n' "$pc" \
    >"$prefix/lib/pkgconfig/$pc.pc"
done

echo "$recipe" >"$stamp"
echo "web-deps: built into $prefix"
