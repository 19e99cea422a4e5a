// Shared by the image passes: the picture the camera drew and where to write.
in vec2 vUV;
uniform sampler2D _MainTex;
uniform vec4 _SourceSize;  // width, height, 1/width, 1/height of _MainTex
layout(location = 0) out vec4 fragColor;
