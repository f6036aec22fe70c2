/* What a launcher does before it starts a program on a Wayland desktop: asks
 * the compositor for an xdg-activation token and hands it on, here on the
 * standard output. The end-to-end tests give it to a second start as
 * XDG_ACTIVATION_TOKEN, the way a file manager would.
 *
 * Written against libwayland directly: Qt has no public call that returns a
 * token, and no tool in the distribution prints one.
 *
 * Usage: e2e_activationtoken [app-id]; status 1 when the compositor offers no
 * xdg-activation or answers with no token. */

#include "xdg-activation-v1-client-protocol.h"

#include <stdio.h>
#include <string.h>
#include <wayland-client.h>

struct state {
    struct xdg_activation_v1* activation;
    char token[512];
    int done;
};

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
    struct state* s = data;
    (void)version;
    if (strcmp(interface, xdg_activation_v1_interface.name) == 0)
        s->activation = wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1);
}

static void global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

static void token_done(void* data, struct xdg_activation_token_v1* token, const char* text) {
    struct state* s = data;
    (void)token;
    snprintf(s->token, sizeof s->token, "%s", text);
    s->done = 1;
}

static const struct xdg_activation_token_v1_listener token_listener = {token_done};

int main(int argc, char** argv) {
    struct state s = {0};
    struct wl_display* display = wl_display_connect(NULL);
    if (display == NULL) {
        fprintf(stderr, "no Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &s);
    wl_display_roundtrip(display);
    if (s.activation == NULL) {
        fprintf(stderr, "the compositor offers no xdg_activation_v1\n");
        wl_display_disconnect(display);
        return 1;
    }
    struct xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(s.activation);
    xdg_activation_token_v1_add_listener(token, &token_listener, &s);
    if (argc > 1)
        xdg_activation_token_v1_set_app_id(token, argv[1]);
    xdg_activation_token_v1_commit(token);
    while (!s.done && wl_display_dispatch(display) != -1) {
    }
    xdg_activation_token_v1_destroy(token);
    xdg_activation_v1_destroy(s.activation);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (!s.done || s.token[0] == '\0') {
        fprintf(stderr, "the compositor gave no token\n");
        return 1;
    }
    printf("%s\n", s.token);
    return 0;
}
