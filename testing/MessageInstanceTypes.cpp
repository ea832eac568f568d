/*
 * Declares one set of sample structures, unions, typedefs and enumerations in a type database, and
 * can load it as a target and PC pair. The same declaration text is laid out separately on each
 * side, so sizes and offsets follow that side's basic types. Those must therefore be set before
 * anything is declared.
 */
#include "MessageInstanceTypes.h"

#include "TestTargetDb.h"

namespace {
constexpr const char* kPeerBuffMembers =
    "unsigned short pdu_len; unsigned char ref_count; unsigned char pb_resvered; unsigned char free_header_space; "
    "unsigned char free_tail_space";
constexpr const char* kLocalParamsMembers = "unsigned short no_local_params_ptr; void *local_params_ptr";
constexpr const char* kPeerBuffLinkMembers =
    "unsigned int tail_len; unsigned char header_len; unsigned short no_peer_buff_ptr; "
    "peer_buff_struct *peer_buff_ptr";
constexpr const char* kIlmessageMembers =
    "unsigned int src_mod_id; unsigned int dest_mod_id; unsigned int sap_id; unsigned int msg_id; "
    "ilm_local_params_struct local_params; ilm_peer_buff_struct peer_buff";

// "ilmessage" counts the pointers of its member structures as its own: the
// composed buffer's header has a slot for each.
DataFormat IlmessageFormat(const TestTypeDb& db) {
    // The scratch database takes over db's processor kind and basic types so that the offsets
    // computed here are valid in db.
    TestTypeDb scratch(db.Db().ProcessorKind());
    scratch.SetBasicTypes(db.Db().BasicTypes());
    scratch.Struct("peer_buff_struct", kPeerBuffMembers)
        .Struct("ilm_local_params_struct", kLocalParamsMembers)
        .Struct("ilm_peer_buff_struct", kPeerBuffLinkMembers)
        .Struct("ilmessage", kIlmessageMembers);
    // A copy, because the scratch database is gone after the return.
    DataFormat format = *scratch.Db().FindStruct("ilmessage", false);
    // One for local_params_ptr and one for peer_buff_ptr; both sit in member structures.
    format.pointerMemberCount = 2;
    return format;
}
} // namespace

void DeclareMessageInstanceTypes(TestTypeDb& db) {
    // A build description may have declared this one already, and its version is then kept.
    if (!db.Db().FindStruct("peer_buff_struct", false))
        db.Struct("peer_buff_struct", kPeerBuffMembers);
    // Structures come before the ones that embed them. The enumerators without a value continue
    // from the one before: COLOR_GREEN is 2 and SHAPE_SQUARE is 8.
    db.Struct("ilm_local_params_struct", kLocalParamsMembers)
        .Struct("ilm_peer_buff_struct", kPeerBuffLinkMembers)
        .AddStruct("ilmessage", IlmessageFormat(db))
        .Enum("inst_color_enum", "COLOR_RED = 1, COLOR_GREEN, COLOR_BLUE = 0x20")
        .Enum("inst_shape_enum", "SHAPE_ROUND = 7, SHAPE_SQUARE")
        .Struct("inst_local_param_struct",
                "unsigned char ref_count; unsigned char lp_reserved; unsigned short msg_len; unsigned char cause; "
                "unsigned char flags; unsigned short value")
        .Message(kInstanceSampleMessageId, "inst_local_param_struct")
        .Struct("inst_point_struct", "int x; int y; int z")
        .Typedef("inst_point_t", "inst_point_struct")
        .Typedef("inst_point_alias_t", "inst_point_t")
        .Struct("inst_inner_struct", "int b; short c")
        .Union("inst_choice_union", "int as_int; unsigned char as_bytes[4]")
        .Struct("inst_octs_struct",
                "unsigned char octetLen; unsigned char *octs; unsigned short bufLen; unsigned char *buf")
        .Struct("inst_sample_struct",
                "int a; short half; unsigned char small; char name[4]; char tag[3]; inst_color_enum color; "
                "int arr[3]; inst_inner_struct inner; inst_inner_struct items[2]; inst_point_alias_t where; "
                "inst_point_struct *p; unsigned char no_p; unsigned char *bytes; inst_point_struct **pp; "
                "inst_choice_union choice; inst_octs_struct octets");
}

void CopyMissingEnumerations(const TestTypeDb& from, TestTypeDb& to) {
    for (const auto& [name, content] : from.Db().Enums().enums)
        if (!to.Db().Enums().FindEnum(name))
            to.AddEnum(name, content);
}

bool LoadMessageInstanceDatabases(TargetTypeDB& target, TargetTypeDB& pc) {
    TestTargetDb db;
    // Has to precede the declarations, as the PC side's pointer size enters its structure offsets.
    db.Secondary().SetBasicTypes(HostPointerTypes());
    DeclareMessageInstanceTypes(db);
    DeclareMessageInstanceTypes(db.Secondary());
    CopyMissingEnumerations(db, db.Secondary());
    return db.LoadInto(target, &pc);
}
