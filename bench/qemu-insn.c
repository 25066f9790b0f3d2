/* Counts the guest instructions a program executes under qemu-user, printed to stderr at exit, and
 * with out=FILE also writes them bucketed by the address of the translation block they ran in
 * ("<hex address> <instructions>" a line), for bench/arm_profile.sh to map onto the binary's symbols.
 * Build: gcc -shared -fPIC -O2 -o libinsn.so qemu-insn.c -Wl,--unresolved-symbols=ignore-all
 * Use:   qemu-arm -plugin ./libinsn.so[,out=FILE] build-arm/kestal ... (the count of N steps minus that of M
 *        steps, divided by N - M, is the cost of one step). The declarations are those of QEMU's plugin API, v1. */
#include <stdint.h>
#include <stdio.h>
#include <stddef.h>
#include <string.h>
typedef uint64_t qemu_plugin_id_t;
typedef struct qemu_info_t qemu_info_t;
struct qemu_plugin_tb;
enum qemu_plugin_op { QEMU_PLUGIN_INLINE_ADD_U64 };
typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb *tb);
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void *userdata);
void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb *tb);
uint64_t qemu_plugin_tb_vaddr(const struct qemu_plugin_tb *tb);
void qemu_plugin_register_vcpu_tb_exec_inline(struct qemu_plugin_tb *tb, enum qemu_plugin_op op, void *ptr, uint64_t imm);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void *userdata);
__attribute__((visibility("default"))) int qemu_plugin_version = 1;

/* One bucket per block start address; a block translated again (after a flush) finds its bucket.
 * Past the table's room the rest goes to one bucket at address 0. */
#define BUCKETS (1u << 20)
static uint64_t keys[BUCKETS];
static uint64_t counts[BUCKETS];
static uint8_t used[BUCKETS];
static uint64_t overflow;
static uint64_t total;
static char outPath[512];

static uint64_t *Bucket(uint64_t vaddr)
{
    uint32_t h = (uint32_t)((vaddr * 0x9E3779B97F4A7C15ull) >> 44) & (BUCKETS - 1);
    for (uint32_t probe = 0; probe < 64; ++probe, h = (h + 1) & (BUCKETS - 1)) {
        if (!used[h]) {
            used[h] = 1;
            keys[h] = vaddr;
            return &counts[h];
        }
        if (keys[h] == vaddr)
            return &counts[h];
    }
    return &overflow;
}

static void trans(qemu_plugin_id_t id, struct qemu_plugin_tb *tb)
{
    (void)id;
    const uint64_t n = qemu_plugin_tb_n_insns(tb);
    qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &total, n);
    if (outPath[0])
        qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, Bucket(qemu_plugin_tb_vaddr(tb)), n);
}

static void atexit_cb(qemu_plugin_id_t id, void *u)
{
    (void)id;
    (void)u;
    fprintf(stderr, "guest instructions: %llu\n", (unsigned long long)total);
    if (!outPath[0])
        return;
    FILE *f = fopen(outPath, "w");
    if (!f)
        return;
    for (uint32_t i = 0; i < BUCKETS; ++i)
        if (used[i] && counts[i])
            fprintf(f, "%llx %llu\n", (unsigned long long)keys[i], (unsigned long long)counts[i]);
    if (overflow)
        fprintf(f, "0 %llu\n", (unsigned long long)overflow);
    fclose(f);
}

__attribute__((visibility("default"))) int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info, int argc,
                                                               char **argv)
{
    (void)info;
    for (int i = 0; i < argc; ++i) {
        const char *a = argv[i];
        if (strncmp(a, "arg=", 4) == 0) /* the older spelling: -plugin lib.so,arg=out=FILE */
            a += 4;
        if (strncmp(a, "out=", 4) == 0 && strlen(a + 4) < sizeof(outPath))
            strcpy(outPath, a + 4);
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, trans);
    qemu_plugin_register_atexit_cb(id, atexit_cb, NULL);
    return 0;
}
